#include "OscSenderThread.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace tarvex
{
OscSenderThread& OscSenderThread::getInstance()
{
    static OscSenderThread instance;
    return instance;
}

OscSenderThread::OscSenderThread()
{
    channels.reserve (64);
    serviced.reserve (64);
}

OscSenderThread::~OscSenderThread()
{
    {
        const std::scoped_lock guard (lock);
        stopping = true;
    }
    stopRequested.notify_all();

    // A round never waits for a resolver, so the thread ends within one; the channels it lets go
    // abandon their look-ups.
    if (thread.joinable())
        thread.join();
}

void OscSenderThread::add (std::shared_ptr<OscSendChannel> channel)
{
    const std::scoped_lock guard (lock);

    if (std::find (channels.begin(), channels.end(), channel) == channels.end())
        channels.push_back (std::move (channel));

    if (! thread.joinable())
    {
        try
        {
            thread = std::thread ([this] { run(); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had now: the next channel added tries again.
        }
    }
}

void OscSenderThread::remove (const OscSendChannel& channel)
{
    const std::scoped_lock guard (lock);
    channels.erase (std::remove_if (channels.begin(), channels.end(), [&channel] (const auto& c) { return c.get() == &channel; }),
                    channels.end());
}

void OscSenderThread::run()
{
    juce::Thread::setCurrentThreadName ("Tarvex OSC sender");
    std::unique_lock guard (lock);

    while (! stopping)
    {
        serviced = channels;
        guard.unlock();

        const OscSendChannel::Services services { startLookUp.load(), clock.load() };

        // A channel removed meanwhile is serviced once more; the copy keeps it alive until then.
        for (const auto& channel : serviced)
            channel->service (services);

        serviced.clear();
        rounds.fetch_add (1, std::memory_order_release);

        guard.lock();
        stopRequested.wait_for (guard, std::chrono::milliseconds (1), [this] { return stopping; });
    }
}
} // namespace tarvex
