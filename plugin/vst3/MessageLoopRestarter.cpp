#include "MessageLoopRestarter.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

namespace quorvane
{
struct MessageLoopRestarter::Shared
{
    explicit Shared (Listener& listenerToUse) : listener (&listenerToUse) {}

    void deliver()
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
    std::atomic<bool> posted { false }; // a delivery is on its way
};

// Not made with make_shared, whose type tag is a unique symbol that keeps the module loaded.
MessageLoopRestarter::MessageLoopRestarter (Listener& listener) : shared (new Shared (listener)) {}

MessageLoopRestarter::~MessageLoopRestarter()
{
    const std::lock_guard<std::mutex> lock (shared->mutex);
    shared->listener = nullptr;
}

void MessageLoopRestarter::restart (std::int32_t flags)
{
    if (flags == 0)
        return;

    shared->flags.fetch_or (flags);

    if (! shared->posted.exchange (true))
        if (! juce::MessageManager::callAsync ([s = shared] { s->deliver(); }))
            shared->posted.store (false); // no message loop: nothing to deliver from
}
} // namespace quorvane
