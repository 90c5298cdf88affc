#pragma once

#include "OscHostLookup.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvex
{
class OscSendChannel;

// The module's one thread that talks to the network for every OSC Send unit: it starts with the
// first channel added and services each channel every millisecond. Its resolver thread looks host
// names up, one at a time, so that a resolver that does not answer holds up only the look-ups
// after it, never a send, nor adding or removing a channel. Adding and removing take a lock that
// is held only to change the list (never across a send or a look-up); they belong to the builder
// side, never to the audio thread.
class OscSenderThread final : private juce::Thread
{
public:
    static OscSenderThread& getInstance();

    void add (std::shared_ptr<OscSendChannel> channel);
    void remove (const OscSendChannel& channel);

    // Sender thread: asks the resolver for a host's address; the result reaches the channel, if it
    // still exists, through OscSendChannel::lookUpFinished.
    void lookUp (std::weak_ptr<OscSendChannel> channel, const OscHostLookup::Text& host, std::uint32_t request);

    // The resolver's look-up step; replaceable to simulate a resolver that does not answer.
    using LookUp = bool (*) (const char* host, OscHostLookup::Text& address);
    std::atomic<LookUp> lookUpStep { &OscHostLookup::lookUp };

    // Stops both threads. The resolver is never killed: it may finish a look-up first.
    ~OscSenderThread() override;

private:
    class Resolver final : public juce::Thread
    {
    public:
        explicit Resolver (OscSenderThread& owner) : juce::Thread ("Tarvex OSC resolver"), sender (owner) {}
        ~Resolver() override;

        void run() override;

    private:
        OscSenderThread& sender;
    };

    struct LookUpRequest
    {
        std::weak_ptr<OscSendChannel> channel;
        OscHostLookup::Text host {};
        std::uint32_t request = 0;
    };

    OscSenderThread();
    void run() override;

    std::mutex lock; // the channel list
    std::vector<std::shared_ptr<OscSendChannel>> channels;
    std::vector<std::shared_ptr<OscSendChannel>> serviced; // the sender thread's copy

    std::mutex lookUpLock; // the request queue
    std::vector<LookUpRequest> lookUps;
    Resolver resolver { *this };
};
} // namespace tarvex
