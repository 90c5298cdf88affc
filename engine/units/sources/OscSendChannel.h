#pragma once

#include <juce_core/juce_core.h>
#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tarvex
{
// The way from one OSC Send unit on the audio thread to the module's sender thread. The audio
// side only copies texts into fixed slots and pushes values into lock-free single-producer queues;
// socket, address lookup, message building and sending all happen on the sender thread. A full
// queue drops the value.
class OscSendChannel
{
public:
    static constexpr int valueCapacity = 1024;
    static constexpr int targetCapacity = 8;
    static constexpr size_t maxTextBytes = 128;

    // Where and under which address the values go, as fixed text (NUL-terminated, UTF-8).
    struct Target
    {
        std::array<char, maxTextBytes> host {}, address {};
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

    // Leaves the sender thread first, so it never services a dead channel.
    ~OscSendChannel();

    // Builder side: joins the sender thread (starting it with the first channel).
    void attach();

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

    std::atomic<Connector> connector { &openSocket }; // replaceable to simulate a failing socket
    std::atomic<int> connectAttempts { 0 };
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

    void sendOne (const Value& value);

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
};
} // namespace tarvex
