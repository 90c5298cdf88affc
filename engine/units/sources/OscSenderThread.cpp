#include "OscSenderThread.h"

#include <algorithm>

namespace tarvex
{
OscSenderThread& OscSenderThread::getInstance()
{
    static OscSenderThread instance;
    return instance;
}

OscSenderThread::OscSenderThread() : juce::Thread ("Tarvex OSC sender")
{
    channels.reserve (64);
    serviced.reserve (64);
}

OscSenderThread::~OscSenderThread()
{
    // A round never waits for a resolver, so the thread ends within one; the channels it lets go
    // abandon their look-ups.
    stopThread (2000);
}

void OscSenderThread::add (std::shared_ptr<OscSendChannel> channel)
{
    const std::scoped_lock guard (lock);

    if (std::find (channels.begin(), channels.end(), channel) == channels.end())
        channels.push_back (std::move (channel));

    if (! isThreadRunning())
        startThread();
}

void OscSenderThread::remove (const OscSendChannel& channel)
{
    const std::scoped_lock guard (lock);
    channels.erase (std::remove_if (channels.begin(), channels.end(), [&channel] (const auto& c) { return c.get() == &channel; }),
                    channels.end());
}

void OscSenderThread::run()
{
    while (! threadShouldExit())
    {
        {
            const std::scoped_lock guard (lock);
            serviced = channels;
        }

        const OscSendChannel::Services services { startLookUp.load(), clock.load() };

        // A channel removed meanwhile is serviced once more; the copy keeps it alive until then.
        for (const auto& channel : serviced)
            channel->service (services);

        serviced.clear();
        rounds.fetch_add (1, std::memory_order_release);
        wait (1);
    }
}
} // namespace tarvex
