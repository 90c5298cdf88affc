#pragma once

#include "OscHostLookup.h"

#include <juce_core/juce_core.h>
#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tarvex
{
// The way from one OSC Send unit on the audio thread to the module's sender thread. The audio
// side only copies texts into fixed slots and pushes values into lock-free single-producer queues;
// socket, message building and sending happen on the sender thread, and looking a host name up on
// the sender thread's resolver (OscSenderThread), once per change of the host, so that no send
// ever waits for a resolver. A full queue drops the value, and so does a host not (yet) resolved.
//
// The unit and the sender thread share the channel: leaving the sender thread never waits for it.
class OscSendChannel final : public std::enable_shared_from_this<OscSendChannel>
{
public:
    static constexpr int valueCapacity = 1024;
    static constexpr int targetCapacity = 8;
    static constexpr size_t maxTextBytes = OscHostLookup::maxTextBytes;

    // A host name that could not be looked up is tried this many times, this far apart; then not
    // again until the host changes.
    static constexpr int maxLookUpAttempts = 3;
    static constexpr int lookUpRetryMs = 1000;

    using Text = OscHostLookup::Text;

    // Where and under which address the values go, as fixed text (NUL-terminated, UTF-8).
    struct Target
    {
        Text host {}, address {};
        std::int32_t port = 0;
        bool valid = false; // a usable address pattern and a port in 1..65535

        bool operator== (const Target& other) const noexcept
        {
            return port == other.port && valid == other.valid && host == other.host && address == other.address;
        }
    };

    // Opens the sender's socket (a UDP socket on any local port); the sender thread's default.
    using Connector = bool (*) (juce::OSCSender&);
    static bool openSocket (juce::OSCSender& sender);

    OscSendChannel() = default;

    // Builder side (not the audio thread): join or leave the sender thread, which starts with its
    // first channel. Neither waits for a send or a look-up.
    void attach();
    void detach();

    //==============================================================================
    // Audio thread: no allocation, no lock.

    // Takes the current texts; a change reaches the sender thread before the values pushed after
    // it. Texts longer than the slots make the target invalid.
    void setTarget (const juce::String& host, const juce::String& portText, const juce::String& address) noexcept;

    // Queues a value for sending; false when the queue was full and the value is dropped.
    bool push (float value) noexcept;

    // Asks the sender thread to try to connect (again) when not connected.
    void requestConnect() noexcept { connectRequested.store (true, std::memory_order_release); }
    bool isConnected() const noexcept { return connected.load (std::memory_order_acquire); }

    //==============================================================================
    // The port a text names: its leading decimal digits after optional spaces and a sign,
    // saturated; 0 without digits.
    static int parsePort (const char* text) noexcept;

    // An OSC address pattern: non-empty, starting with "/", printable ASCII without space, "#"
    // or ",".
    static bool isValidAddress (const char* text) noexcept;

    //==============================================================================
    // Sender thread: connects when asked and sends every queued value.
    void service();

    // Resolver thread: the outcome of the look-up asked for under that number.
    void lookUpFinished (std::uint32_t request, bool found, const Text& address);

    std::atomic<Connector> connector { &openSocket }; // replaceable to simulate a failing socket
    std::atomic<int> connectAttempts { 0 };
    std::atomic<int> lookUpAttempts { 0 }; // look-ups asked of the resolver
    std::atomic<int> messagesSent { 0 };
    std::atomic<int> valuesQueued { 0 }; // pushes taken, for tests and displays

    int getNumQueued() const noexcept { return values.getNumReady(); }

private:
    struct Value
    {
        float value;
        std::uint32_t generation;
    };

    struct TargetChange
    {
        Target target;
        std::uint32_t generation;
    };

    // Where the sender side stands with the current host.
    struct Resolution
    {
        enum class State { unknown, resolved, lookingUp, waitingToRetry, failed };

        Text host {}, address {};
        State state = State::unknown;
        int attempts = 0;
        std::uint32_t request = 0;
        juce::uint32 retryTime = 0;
    };

    struct LookUpResult
    {
        std::uint32_t request = 0;
        bool found = false;
        Text address {};
    };

    void sendOne (const Value& value);

    // The current host's address when known; otherwise moves its look-up on without waiting.
    const char* resolveCurrentHost();
    void askForLookUp();

    // Audio side.
    Target latest;
    std::uint32_t generation = 0;
    bool targetPending = false;

    // Queues.
    juce::AbstractFifo values { valueCapacity }, targets { targetCapacity };
    std::array<Value, valueCapacity> valueSlots {};
    std::array<TargetChange, targetCapacity> targetSlots {};

    std::atomic<bool> connectRequested { false }, connected { false };

    // Sender side.
    juce::OSCSender sender;
    Target current;
    std::uint32_t currentGeneration = 0;
    Resolution resolution;

    // Between the resolver and the sender thread.
    std::mutex lookUpLock;
    LookUpResult lookUpResult;
};
} // namespace tarvex
