#include "OscSenderThread.h"

#include "OscSendChannel.h"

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

void OscSenderThread::lookUp (std::weak_ptr<OscSendChannel> channel, const OscHostLookup::Text& host, std::uint32_t request)
{
    {
        // A request the channel's newer one supersedes is not worth a look-up of its own.
        const std::scoped_lock guard (lookUpLock);
        const auto sameChannel = [&channel] (const LookUpRequest& r) { return ! r.channel.owner_before (channel) && ! channel.owner_before (r.channel); };
        lookUps.erase (std::remove_if (lookUps.begin(), lookUps.end(), sameChannel), lookUps.end());
        lookUps.push_back ({ std::move (channel), host, request });
    }

    if (! resolver.isThreadRunning())
        resolver.startThread();

    resolver.notify();
}

void OscSenderThread::run()
{
    while (! threadShouldExit())
    {
        {
            const std::scoped_lock guard (lock);
            serviced = channels;
        }

        // A channel removed meanwhile is serviced once more; the copy keeps it alive until then.
        for (const auto& channel : serviced)
            channel->service();

        serviced.clear();
        wait (1);
    }
}

//==============================================================================
OscSenderThread::Resolver::~Resolver()
{
    // A look-up cannot be interrupted, and killing the thread inside the system's resolver could
    // leave its locks held; it ends when the resolver gives up.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void OscSenderThread::Resolver::run()
{
    while (! threadShouldExit())
    {
        LookUpRequest next;
        bool found = false;
        {
            const std::scoped_lock guard (sender.lookUpLock);

            if (! sender.lookUps.empty())
            {
                next = std::move (sender.lookUps.front());
                sender.lookUps.erase (sender.lookUps.begin());
                found = true;
            }
        }

        if (! found)
        {
            wait (-1);
            continue;
        }

        // The channel is not kept alive across the look-up, which may take long.
        if (next.channel.expired())
            continue;

        OscHostLookup::Text address {};
        const bool resolved = sender.lookUpStep.load() (next.host.data(), address);

        if (auto channel = next.channel.lock())
            channel->lookUpFinished (next.request, resolved, address);
    }
}
} // namespace tarvex
