#pragma once

#include <cstdint>
#include <functional>

namespace quorvane
{
// Gathers the restarts the plug-in asks of its host (flags, from any thread) and hands them to its
// listener from the message loop, once the call that asked for them has returned: the host's
// restartComponent must not run inside the plug-in's own code, under the locks that code holds.
//
// The listener may go on any thread, also while the loop is handing it a restart (a host releases
// the edit controller where it will): a delivery holds it under a lock that outlives both, and
// whatever the listener leaves to be called on the host is called after that lock is let go.
class MessageLoopRestarter
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        // On the message loop: makes the restart these flags ask for, or returns the call that
        // makes it, for the loop to call at once without holding the listener.
        virtual std::function<void()> takeRestart (std::int32_t flags) = 0;
    };

    explicit MessageLoopRestarter (Listener& listener);

    // Waits only for a delivery to the listener in progress, never for a call into the host.
    ~MessageLoopRestarter();

    void restart (std::int32_t flags);

    MessageLoopRestarter (const MessageLoopRestarter&) = delete;
    MessageLoopRestarter& operator= (const MessageLoopRestarter&) = delete;

private:
    struct Shared;
    Shared* const shared; // counted: held here and by each post of it

};
} // namespace quorvane
