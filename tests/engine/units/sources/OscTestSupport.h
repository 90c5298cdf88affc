#pragma once

#include "units/sources/OscSenderThread.h"

#include <juce_osc/juce_osc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvex::test
{
// A receiver on the loopback address that keeps every message's address and float.
struct LoopbackReceiver : juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
    LoopbackReceiver()
    {
        auto random = juce::Random::getSystemRandom();
        for (int attempt = 0; attempt < 50 && port == 0; ++attempt)
        {
            const int candidate = 20000 + random.nextInt (40000);
            if (socket.bindToPort (candidate, "127.0.0.1") && receiver.connectToSocket (socket))
                port = candidate;
        }
        receiver.addListener (this);
    }

    // The receiving thread stops first: it calls the listeners without a lock.
    ~LoopbackReceiver() override
    {
        receiver.disconnect();
        receiver.removeListener (this);
    }

    void oscMessageReceived (const juce::OSCMessage& message) override
    {
        const std::scoped_lock guard (lock);
        addresses.add (message.getAddressPattern().toString());
        values.push_back (message.size() == 1 && message[0].isFloat32() ? message[0].getFloat32() : -1.0f);
    }

    size_t count()
    {
        const std::scoped_lock guard (lock);
        return values.size();
    }

    int countOf (const juce::String& address)
    {
        const std::scoped_lock guard (lock);
        return (int) std::count (addresses.begin(), addresses.end(), address);
    }

    bool waitFor (size_t n)
    {
        for (int i = 0; i < 3000 && count() < n; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return count() >= n;
    }

    juce::DatagramSocket socket { false };
    juce::OSCReceiver receiver;
    int port = 0;
    std::mutex lock;
    juce::StringArray addresses;
    std::vector<float> values;
};

// Stands in for the system's resolver while alive: "silent.test" does not answer until the
// stand-in goes (30 s at the most), "unknown.test" is not found, "loopback.test" is the loopback
// address. Counts the look-ups of each.
struct ScriptedResolver
{
    static constexpr int silenceMs = 30000;

    ScriptedResolver()
    {
        release().reset();
        for (auto* count : { &silent(), &unknown(), &loopback() })
            *count = 0;
        OscSenderThread::getInstance().lookUpStep = &lookUp;
    }

    // Lets a silent look-up return, and waits (bounded) until it has.
    ~ScriptedResolver()
    {
        release().signal();
        for (int i = 0; i < 5000 && waiting(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        OscSenderThread::getInstance().lookUpStep = &OscHostLookup::lookUp;
    }

    static bool lookUp (const char* host, OscHostLookup::Text& address)
    {
        const juce::String name (host);

        if (name == "silent.test")
        {
            ++silent();
            waiting() = true;
            release().wait (silenceMs);
            waiting() = false;
            return false;
        }

        if (name == "loopback.test")
        {
            ++loopback();
            return OscHostLookup::parseAddress ("127.0.0.1", address);
        }

        ++unknown();
        return false;
    }

    static std::atomic<int>& silent() { static std::atomic<int> n { 0 }; return n; }
    static std::atomic<int>& unknown() { static std::atomic<int> n { 0 }; return n; }
    static std::atomic<int>& loopback() { static std::atomic<int> n { 0 }; return n; }
    static std::atomic<bool>& waiting() { static std::atomic<bool> b { false }; return b; }
    static juce::WaitableEvent& release() { static juce::WaitableEvent e { true }; return e; }
};
} // namespace tarvex::test
