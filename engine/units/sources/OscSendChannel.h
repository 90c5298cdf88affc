#pragma once

#include "OscHostLookup.h"

#include <juce_core/juce_core.h>
#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarvex
{
class OscSenderThread;

// The way from one OSC Send unit on the audio thread to the module's sender thread. The audio
// side only copies texts into fixed slots and pushes values into lock-free single-producer queues;
// socket, message building and sending happen on the sender thread, which also starts and follows
// the look-up of a host name (once per change of the host, then again after each failure) without
// ever waiting for a resolver. An address, or a name of the hosts file, is taken at once without a
// look-up. A full queue drops the value, and so does a host not (yet) resolved.
//
// The unit and the sender thread share the channel: leaving the sender thread never waits for it.
class OscSendChannel final : public std::enable_shared_from_this<OscSendChannel>
{
public:
    static constexpr int valueCapacity = 1024;
    static constexpr int targetCapacity = 8;
    static constexpr size_t maxTextBytes = OscHostLookup::maxTextBytes;

    // A host name that was not found is looked up again after a pause that doubles from the first
    // to the longest, for as long as the channel is serviced: a name server or network that comes
    // up late (a laptop waking, a VPN joining) is found at the latest one longest pause after (or
    // once the look-ups queued before it have had their turn).
    static constexpr juce::uint32 firstRetryPauseMs = 1000;
    static constexpr juce::uint32 longestRetryPauseMs = 30000;
    static juce::uint32 retryPauseMs (int failuresInARow) noexcept;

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

    // What the sender thread lends its channels: a way to start a look-up, and the clock
    // (milliseconds, wrapping) that paces retries.
    using Clock = juce::uint32 (*)();
    struct Services
    {
        OscHostLookup::Start startLookUp;
        Clock now;
    };

    OscSendChannel() = default;

    // Builder side (not the audio thread): join the module's sender thread (or another one), which
    // starts with its first channel, or leave it. Neither waits for a send or a look-up.
    void attach();
    void attach (OscSenderThread& senderThread);
    void detach();

    //==============================================================================
    // Audio thread: no allocation, no lock.

    // Takes the current texts; a change reaches the sender thread before the values pushed after
    // it. Texts longer than the slots make the target invalid.
    void setTarget (const juce::String& host, const juce::String& portText, const juce::String& address) noexcept;

    // Queues a value for sending; false when the queue was full and the value is dropped.
    bool push (float value) noexcept;

    // Asks the sender thread to try to open its socket (again) while none is open.
    void requestConnect() noexcept { connectRequested.store (true, std::memory_order_release); }
    bool isConnected() const noexcept { return connected.load (std::memory_order_acquire); }

    // The socket is open and the current host's address is known, as of the sender thread's last
    // round. Stored before isConnected(), so that whoever sees the socket open sees this as of the
    // same round.
    bool canSend() const noexcept { return ready.load (std::memory_order_acquire); }

    //==============================================================================
    // The port a text names: its leading decimal digits after optional spaces and a sign,
    // saturated; 0 without digits.
    static int parsePort (const char* text) noexcept;

    // An OSC address pattern: non-empty, starting with "/", printable ASCII without space, "#"
    // or ",".
    static bool isValidAddress (const char* text) noexcept;

    //==============================================================================
    // Sender thread: connects when asked, sends every queued value and moves the current host's
    // look-up on.
    void service (const Services& services);

    std::atomic<Connector> connector { &openSocket }; // replaceable to simulate a failing socket
    std::atomic<int> connectAttempts { 0 };
    std::atomic<int> lookUpAttempts { 0 }; // look-ups started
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
        Text host {}, address {};
        bool resolved = false;
        bool lookUpDue = false;     // as soon as no look-up is under way
        int failures = 0;           // failed look-ups in a row
        juce::uint32 retryTime = 0; // after a failure
    };

    void sendOne (const Value& value, const Services& services);

    // Takes the target changes made before values of that generation were pushed (all of them
    // without one).
    void takeTargetChanges (std::optional<std::uint32_t> upToGeneration);

    // The current host's address when known; otherwise moves its look-up on without waiting.
    const char* resolveCurrentHost (const Services& services);
    void startLookUp (const Services& services);
    void pollLookUp (const Services& services);
    void lookUpFailed (const Services& services);

    OscSenderThread* thread = nullptr; // joined by attach

    // Audio side.
    Target latest;
    std::uint32_t generation = 0;
    bool targetPending = false;

    // Queues.
    juce::AbstractFifo values { valueCapacity }, targets { targetCapacity };
    std::array<Value, valueCapacity> valueSlots {};
    std::array<TargetChange, targetCapacity> targetSlots {};

    std::atomic<bool> connectRequested { false }, connected { false }, ready { false };

    // Sender side.
    juce::OSCSender sender;
    bool socketOpen = false;
    Target current;
    Resolution resolution;

    // The channel's one look-up under way, perhaps of a former host. The next starts only once it
    // has answered (a former host's answer is then dropped), unless no resolver has taken it up
    // yet: a host changed many times while the name server does not answer holds one place in
    // the resolver, not one per change, and only the newest host is looked up after it.
    std::unique_ptr<OscHostLookup> lookUp; // dropping it abandons it
    Text lookUpHost {};
};
} // namespace tarvex
