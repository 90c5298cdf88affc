#pragma once

#include "support/MessagePump.h"
#include "units/sources/OscSenderThread.h"

#include <gtest/gtest.h>
#include <juce_osc/juce_osc.h>

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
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
        return quorvane::test::waitUntil ([&] { return count() >= n; });
    }

    juce::DatagramSocket socket { false };
    juce::OSCReceiver receiver;
    int port = 0;
    std::mutex lock;
    juce::StringArray addresses;
    std::vector<float> values;
};

// Stands in for the system's resolver of the module's sender thread while alive: "silent.test"
// does not answer until the stand-in goes, "unknown.test" is not found, "loopback.test" is the
// loopback address, and "flaky.test" is not found for its first flakyFailures look-ups, then is
// the loopback address. Counts the look-ups of each, and those abandoned before they answered.
// Tests run under ThreadSanitizer (the Threads suites) use it for every name: the sanitizer does
// not know the C library's own look-up threads and crashes in them.
struct ScriptedResolver
{
    explicit ScriptedResolver (int flakyFailures = 0)
    {
        released() = false;
        failuresLeft() = flakyFailures;
        for (auto* count : { &silent(), &unknown(), &loopback(), &flaky(), &abandoned() })
            *count = 0;
        OscSenderThread::getInstance().startLookUp = &start;
    }

    // Silent look-ups answer "not found" from now on.
    ~ScriptedResolver()
    {
        released() = true;
        OscSenderThread::getInstance().startLookUp = OscSenderThread::systemLookUp;
    }

    static std::unique_ptr<OscHostLookup> start (const char* host, bool)
    {
        const juce::String name (host);
        const auto answer = name == "silent.test"   ? (++silent(), LookUp::silent)
                          : name == "loopback.test" ? (++loopback(), LookUp::found)
                          : name == "flaky.test"    ? (++flaky(), --failuresLeft() < 0 ? LookUp::found : LookUp::notFound)
                                                    : (++unknown(), LookUp::notFound);
        return std::make_unique<LookUp> (answer);
    }

    // A silent look-up is under way until the stand-in goes.
    static bool waiting() { return silent() > 0 && ! released(); }

    static std::atomic<int>& silent() { static std::atomic<int> n { 0 }; return n; }
    static std::atomic<int>& unknown() { static std::atomic<int> n { 0 }; return n; }
    static std::atomic<int>& loopback() { static std::atomic<int> n { 0 }; return n; }
    static std::atomic<int>& flaky() { static std::atomic<int> n { 0 }; return n; }
    static std::atomic<int>& abandoned() { static std::atomic<int> n { 0 }; return n; }

private:
    struct LookUp final : OscHostLookup
    {
        enum Answer { found, notFound, silent };

        explicit LookUp (Answer a) : answer (a) {}

        ~LookUp() override
        {
            if (! answered)
                ++abandoned();
        }

        Outcome poll (Text& address) override
        {
            if (answer == silent && ! released())
                return Outcome::underWay;

            answered = true;
            return answer == found && parseAddress ("127.0.0.1", address) ? Outcome::found : Outcome::notFound;
        }

        const Answer answer;
        bool answered = false;
    };

    static std::atomic<bool>& released() { static std::atomic<bool> b { false }; return b; }
    static std::atomic<int>& failuresLeft() { static std::atomic<int> n { 0 }; return n; }
};

// Stands in for the C library's asynchronous resolver under the module's system look-ups while
// alive, as it is when a name server does not answer: a name ending in ".silent.test" is under way
// until released (then not found, as when the resolver gives up); any other is answered at once,
// "localhost" and "loopback.test" with the loopback address, the rest not found. Like the library
// it works on `threads` requests at once, in the order handed to it, the others waiting their turn.
// Keeps the names handed to it, in order, and counts the requests in its hands. Touches no thread
// of the library, so the ThreadSanitizer suites can use it.
struct StalledNameServer
{
    static constexpr size_t threads = 20; // the C library's

    // Once the module has nothing left in the library's hands from before, so that it has all its
    // places.
    StalledNameServer()
    {
        {
            const std::scoped_lock guard (state().lock);
            state().reset();
            OscSystemHostLookup::resolver = &calls;
        }
        EXPECT_TRUE (quorvane::test::waitUntil ([] { return OscSystemHostLookup::countInResolver() == 0; }));
    }

    // Silent names answer from now on.
    ~StalledNameServer()
    {
        releaseAll();
        OscSystemHostLookup::resolver = &OscSystemHostLookup::systemResolver;
    }

    static void release (const std::string& name)
    {
        const std::scoped_lock guard (state().lock);
        state().released.insert (name);
    }

    static void releaseAll()
    {
        const std::scoped_lock guard (state().lock);
        state().allReleased = true;
    }

    static size_t inHands()
    {
        const std::scoped_lock guard (state().lock);
        return state().pending.size();
    }

    static size_t mostInHands()
    {
        const std::scoped_lock guard (state().lock);
        return state().most;
    }

    static std::vector<std::string> handed()
    {
        const std::scoped_lock guard (state().lock);
        return state().handed;
    }

private:
    struct State
    {
        std::mutex lock;
        std::vector<gaicb*> pending;   // the first `threads` are being worked on
        std::map<gaicb*, int> results; // as the library's gai_error gives them
        std::set<std::string> released;
        bool allReleased = false;
        size_t most = 0;
        std::vector<std::string> handed;

        // Requests handed to an earlier stand-in are as done.
        void reset()
        {
            pending.clear();
            results.clear();
            released.clear();
            allReleased = false;
            most = 0;
            handed.clear();
        }
    };

    static State& state() { static State s; return s; }

    // The requests being worked on that can answer do, making room for those waiting.
    static void answerWhatCan()
    {
        auto& s = state();
        for (size_t i = 0; i < s.pending.size() && i < threads;)
        {
            auto& block = *s.pending[i];
            const std::string name (block.ar_name);
            const bool silent = name.size() > 12 && name.compare (name.size() - 12, 12, ".silent.test") == 0;
            if (silent && ! s.allReleased && s.released.count (name) == 0)
            {
                ++i;
                continue;
            }

            int result = EAI_NONAME;
            if (name == "localhost" || name == "loopback.test")
            {
                addrinfo hints {};
                hints.ai_family = AF_INET;
                hints.ai_socktype = SOCK_DGRAM;
                hints.ai_flags = AI_NUMERICHOST;
                result = getaddrinfo ("127.0.0.1", nullptr, &hints, &block.ar_result);
            }

            s.results[&block] = result;
            s.pending.erase (s.pending.begin() + (std::ptrdiff_t) i);
        }
    }

    static int submit (gaicb& block)
    {
        const std::scoped_lock guard (state().lock);
        auto& s = state();
        s.results[&block] = EAI_INPROGRESS;
        s.pending.push_back (&block);
        s.handed.emplace_back (block.ar_name);
        s.most = std::max (s.most, s.pending.size());
        return 0;
    }

    static int error (gaicb& block)
    {
        const std::scoped_lock guard (state().lock);
        answerWhatCan();
        const auto found = state().results.find (&block);
        return found != state().results.end() ? found->second : EAI_ALLDONE;
    }

    static int cancel (gaicb& block)
    {
        const std::scoped_lock guard (state().lock);
        answerWhatCan();
        auto& s = state();
        const auto waiting = std::find (s.pending.begin(), s.pending.end(), &block);
        if (waiting == s.pending.end())
            return EAI_ALLDONE;
        if (waiting - s.pending.begin() < (std::ptrdiff_t) threads)
            return EAI_NOTCANCELED;

        s.pending.erase (waiting);
        s.results[&block] = EAI_CANCELED;
        return EAI_CANCELED;
    }

    static constexpr OscSystemHostLookup::Resolver calls { &submit, &error, &cancel };
};

// Paces the look-up retries of the module's sender thread while alive: its clock stands still
// until the test steps it.
struct SteppedClock
{
    SteppedClock()
    {
        now() = 0;
        OscSenderThread::getInstance().clock = &read;
    }

    ~SteppedClock() { OscSenderThread::getInstance().clock = OscSenderThread::systemClock; }

    static void step (juce::uint32 ms) { now() += ms; }
    static juce::uint32 read() { return now().load(); }
    static std::atomic<juce::uint32>& now() { static std::atomic<juce::uint32> t { 0 }; return t; }
};

// Waits until a sender thread has run a whole round after this call: it has then seen every
// change made before.
inline bool waitForWholeRound (const OscSenderThread& thread = OscSenderThread::getInstance())
{
    const auto before = thread.rounds.load();
    return quorvane::test::waitUntil ([&] { return thread.rounds.load() >= before + 2; });
}
} // namespace tarvex::test
