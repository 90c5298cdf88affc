#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace tarvex
{
class OscSendChannel;

// The module's one thread that talks to the network for every OSC Send unit: it starts with the
// first channel added and polls each channel every millisecond. Adding and removing take a lock;
// they belong to the builder side, never to the audio thread.
class OscSenderThread final : private juce::Thread
{
public:
    static OscSenderThread& getInstance();

    void add (OscSendChannel& channel);
    void remove (OscSendChannel& channel);

    ~OscSenderThread() override;

private:
    OscSenderThread();
    void run() override;

    std::mutex lock;
    std::vector<OscSendChannel*> channels;
};
} // namespace tarvex
