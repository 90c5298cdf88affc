#pragma once

#include "OscSendChannel.h"
#include "OscSystemHostLookup.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvex
{
// The thread that talks to the network for OSC Send units: it starts with the first channel added
// and services each channel every millisecond. It starts host-name look-ups and asks after them,
// but never waits for one, so a resolver that does not answer holds up no send, no other channel,
// and neither adding nor removing a channel nor stopping the thread. Adding and removing take a
// lock that is held only to change the list (never across a send); they belong to the builder
// side, never to the audio thread.
//
// A joined std::thread, not the framework's detached one: the framework's thread still runs a
// few instructions of this module after it has reported its end, and the module's own instance is
// stopped while the module is being unloaded.
class OscSenderThread final
{
public:
    // The module's one sender thread.
    static OscSenderThread& getInstance();

    OscSenderThread();

    // Stops the thread; look-ups still under way are abandoned, not waited for.
    ~OscSenderThread();

    void add (std::shared_ptr<OscSendChannel> channel);
    void remove (const OscSendChannel& channel);

    // How look-ups are started and retries paced; replaceable to stand in for the system's
    // resolver and clock.
    static constexpr OscHostLookup::Start systemLookUp = &OscSystemHostLookup::start;
    static constexpr OscSendChannel::Clock systemClock = &juce::Time::getMillisecondCounter;
    std::atomic<OscHostLookup::Start> startLookUp { systemLookUp };
    std::atomic<OscSendChannel::Clock> clock { systemClock };

    // Rounds in which every channel was serviced, so that a caller can tell that the thread has
    // seen what it changed.
    std::atomic<std::uint64_t> rounds { 0 };

private:
    void run();

    std::mutex lock; // the channel list and the stop request
    std::condition_variable stopRequested;
    bool stopping = false;
    std::vector<std::shared_ptr<OscSendChannel>> channels;
    std::vector<std::shared_ptr<OscSendChannel>> serviced; // the sender thread's copy
    std::thread thread;
};
} // namespace tarvex
