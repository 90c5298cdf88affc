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
}

OscSenderThread::~OscSenderThread()
{
    stopThread (2000);
}

void OscSenderThread::add (OscSendChannel& channel)
{
    const std::scoped_lock guard (lock);
    if (std::find (channels.begin(), channels.end(), &channel) == channels.end())
        channels.push_back (&channel);

    if (! isThreadRunning())
        startThread();
}

void OscSenderThread::remove (OscSendChannel& channel)
{
    const std::scoped_lock guard (lock);
    channels.erase (std::remove (channels.begin(), channels.end(), &channel), channels.end());
}

void OscSenderThread::run()
{
    while (! threadShouldExit())
    {
        {
            const std::scoped_lock guard (lock);
            for (auto* channel : channels)
                channel->service();
        }

        wait (1);
    }
}
} // namespace tarvex
