#include "MessageLoopRestarter.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace quorvane
{
// The message that hands restarts to the listener, made once and posted again for each burst of
// restarts, as the framework's asynchronous updates are (no new message for each). It lives as
// long as the restarter or a post of it does.
struct MessageLoopRestarter::Shared final : juce::CallbackMessage
{
    explicit Shared (Listener& listenerToUse) : listener (&listenerToUse) {}

    void messageCallback() override
    {
        posted.store (false);

        std::function<void()> call;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            const auto flagsNow = flags.exchange (0);
            if (flagsNow == 0 || listener == nullptr)
                return;
            call = listener->takeRestart (flagsNow);
        }

        if (call)
            call();
    }

    std::mutex mutex; // the listener, while it is handed a restart
    Listener* listener;
    std::atomic<std::int32_t> flags { 0 };
    std::atomic<bool> posted { false }; // on its way through the message loop
};

MessageLoopRestarter::MessageLoopRestarter (Listener& listener) : shared (new Shared (listener))
{
    shared->incReferenceCount();
}

MessageLoopRestarter::~MessageLoopRestarter()
{
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        shared->listener = nullptr;
    }
    shared->decReferenceCount();
}

void MessageLoopRestarter::restart (std::int32_t flags)
{
    if (flags == 0)
        return;

    shared->flags.fetch_or (flags);

    if (! shared->posted.exchange (true))
        if (! shared->post())
            shared->posted.store (false); // no message loop: nothing to hand them over from
}
} // namespace quorvane
