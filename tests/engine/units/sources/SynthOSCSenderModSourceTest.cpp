#include "engine/units/RuntimeModSourceFixture.h"
#include "engine/units/sources/OscTestSupport.h"

#include "catalogue/sources/DataModelOSCSenderModSource.h"
#include "runtime/TransportInfo.h"
#include "support/SampleFileFixtures.h"
#include "units/sources/SynthOSCSenderModSource.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace tarvex::test
{
namespace
{
using namespace std::chrono_literals;

struct Sender : RuntimeControlSource<DataModelOSCSenderModSource, SynthOSCSenderModSource>
{
    explicit Sender (double rate = 48000.0) : RuntimeControlSource (11000, rate)
    {
        source.getReceiverAddress().commitValueChanges();
        source.getReceiverPort().commitValueChanges();
        source.getOscAddress().commitValueChanges();
    }

    // One sample with the input moved to v by routed modulation; whether it queued a message.
    bool step (float v)
    {
        const int before = runtime.channel->valuesQueued.load();
        runtime.input.modulationSum += v;
        const float out = sample();
        EXPECT_EQ (out, v);
        return runtime.channel->valuesQueued.load() != before;
    }

    // The sample indices that queued a message among n samples in blocks of 64.
    std::vector<int> sendingSamples (int n)
    {
        std::vector<int> sent;
        for (int i = 0; i < n; ++i)
        {
            if (i % 64 == 0)
                runWithTargets (runtime, CommandIndex::update);
            if (step ((float) (i % 1000) / 1000.0f))
                sent.push_back (i);
        }
        return sent;
    }

    // Waits until the sender thread has taken every queued value.
    void drain()
    {
        EXPECT_TRUE (quorvane::test::waitUntil ([this] { return runtime.channel->getNumQueued() == 0; }));
    }
};

bool failToOpen (juce::OSCSender&) { return false; }

// Plays blocks of 480 samples through each sender, as the audio thread would, until the condition
// holds after a block (or the hang guard ends it); returns the condition.
template <typename Condition>
bool playFor (const std::vector<Sender*>& senders, Condition&& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) quorvane::test::hangGuardMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        for (auto* sender : senders)
        {
            runWithTargets (sender->runtime, CommandIndex::update);
            for (int i = 0; i < 480; ++i)
                sender->step (0.5f);
        }

        if (condition())
            return true;

        std::this_thread::sleep_for (2ms);
    }

    return condition();
}

// The status as the next block shows it, once the sender thread has seen everything before.
juce::String status (Sender& sender)
{
    EXPECT_TRUE (waitForWholeRound());
    runWithTargets (sender.runtime, CommandIndex::update);
    return sender.source.getConnectionStatus();
}

// A sender at 1000 messages per second to the receiver's port under its own address.
void aim (Sender& sender, const LoopbackReceiver& receiver, const char* host, const char* address)
{
    sender.set (sender.source.getEvaluationRate().getTimeValue(), 1000.0f);
    sender.set (sender.source.getReceiverAddress(), juce::String (host));
    sender.set (sender.source.getReceiverPort(), juce::String (receiver.port));
    sender.set (sender.source.getOscAddress(), juce::String (address));
}
} // namespace

TEST (SynthOSCSenderModSource, SendsTheFirstTwoSamplesThenOncePerPeriod)
{
    struct Case { double rate; float evalRate; int period; };

    for (const auto& c : { Case { 48000.0, 50.0f, 960 }, Case { 44100.0, 50.0f, 882 }, Case { 48000.0, 1000.0f, 48 } })
    {
        Sender sender (c.rate);
        sender.set (sender.source.getEvaluationRate().getTimeValue(), c.evalRate);
        const auto sent = sender.sendingSamples (3 * c.period + 5);
        ASSERT_GE (sent.size(), 4u) << c.rate;
        EXPECT_EQ (sent[0], 0);
        EXPECT_EQ (sent[1], 1);
        for (size_t i = 2; i < sent.size(); ++i)
            EXPECT_NEAR (sent[i] - sent[i - 1], c.period, 1) << c.rate << " " << i;

        // A note-on restarts the phase: its first two samples send again.
        sender.note (CommandIndex::noteOn);
        EXPECT_TRUE (sender.step (0.25f));
        EXPECT_TRUE (sender.step (0.5f));
        EXPECT_FALSE (sender.step (0.75f));
    }

    // "evalrate" 0 counts as 0.0001 Hz: one message per 10000 s after the first two.
    Sender slow;
    slow.set (slow.source.getEvaluationRate().getTimeValue(), 0.0f);
    EXPECT_EQ (slow.sendingSamples (48000), (std::vector<int> { 0, 1 }));
    EXPECT_NEAR (slow.runtime.getPhaseIncrement(), 0.0001 / 48000.0, 1.0e-15);
}

TEST (SynthOSCSenderModSource, TempoSyncedRateFollowsTheTransport)
{
    Sender sender;
    auto& rate = sender.source.getEvaluationRate();
    sender.set (rate.getTempoSync(), true);

    TransportInfo transport;
    transport.bpm = 60.0;
    sender.context.transport = &transport;
    runCommand (sender.runtime, CommandIndex::updateTempo);
    runWithTargets (sender.runtime, CommandIndex::update);
    EXPECT_NEAR (sender.runtime.getPhaseIncrement() * 48000.0, rate.getRateHz (60.0), 1.0e-9);
    EXPECT_NE (rate.getRateHz (60.0), rate.getRateHz (120.0));
    sender.context.transport = nullptr;
}

TEST (SynthOSCSenderModSource, PortTextsAndAddressesThatCanAndCannotSend)
{
    struct PortCase { const char* text; int port; };
    for (const auto& c : { PortCase { "1337", 1337 }, PortCase { "1337x", 1337 }, PortCase { "  +42", 42 },
                           PortCase { "x1337", 0 }, PortCase { "", 0 }, PortCase { "-5", -5 },
                           PortCase { "99999999999999999999", INT_MAX } })
        EXPECT_EQ (OscSendChannel::parsePort (c.text), c.port) << c.text;

    struct AddressCase { const char* text; bool valid; };
    for (const auto& c : { AddressCase { "/tarvex/mod", true }, AddressCase { "/a/*/b?", true }, AddressCase { "", false },
                           AddressCase { "tarvex/mod", false }, AddressCase { "/with space", false },
                           AddressCase { "/hash#", false }, AddressCase { "/comma,", false } })
        EXPECT_EQ (OscSendChannel::isValidAddress (c.text), c.valid) << c.text;
}

TEST (SynthOSCSenderModSource, ReceiverGetsEveryScheduledValueInOrder)
{
    LoopbackReceiver receiver;
    ASSERT_NE (receiver.port, 0);

    Sender sender;
    EXPECT_EQ (sender.source.getConnectionStatus(), "");
    sender.set (sender.source.getReceiverPort(), juce::String (receiver.port) + "x");

    std::vector<float> expected;
    for (int i = 0; i < 480000; ++i)
    {
        if (i % 480 == 0)
        {
            sender.drain();
            runWithTargets (sender.runtime, CommandIndex::update);
        }
        const float v = (float) (i + 1) / 1.0e6f;
        if (sender.step (v))
            expected.push_back (v);
    }

    EXPECT_EQ (expected.size(), 501u);
    ASSERT_TRUE (receiver.waitFor (expected.size())) << receiver.count();
    EXPECT_EQ (receiver.values, expected);
    EXPECT_EQ (receiver.addresses[0], "/tarvex/mod");
    EXPECT_EQ (sender.source.getConnectionStatus(), "Connected");
    EXPECT_EQ (sender.runtime.channel->connectAttempts.load(), 1);
}

TEST (SynthOSCSenderModSource, InvalidAddressesAndPortsSendNothingAndSendingResumes)
{
    LoopbackReceiver receiver;
    ASSERT_NE (receiver.port, 0);

    Sender sender;
    sender.set (sender.source.getReceiverPort(), juce::String (receiver.port));

    const auto sendOne = [&] (float v)
    {
        sender.note (CommandIndex::noteOn);
        runWithTargets (sender.runtime, CommandIndex::update);
        sender.step (v);
        sender.drain();
    };

    for (const char* address : { "", "no/slash", "/bad address", "/bad,comma" })
    {
        sender.set (sender.source.getOscAddress(), juce::String (address));
        sendOne (0.5f);
    }
    sender.set (sender.source.getOscAddress(), juce::String ("/ok"));
    sender.set (sender.source.getReceiverPort(), juce::String ("nodigits"));
    sendOne (0.5f);
    sender.set (sender.source.getReceiverPort(), juce::String ("70000"));
    sendOne (0.5f);

    sender.set (sender.source.getReceiverPort(), juce::String (receiver.port));
    sendOne (0.75f);
    ASSERT_TRUE (receiver.waitFor (1));
    std::this_thread::sleep_for (20ms);
    EXPECT_EQ (receiver.values, std::vector<float> { 0.75f });
    EXPECT_EQ (receiver.addresses[0], "/ok");
}

TEST (SynthOSCSenderModSource, FailedConnectionsShowDisconnectedAndRetryEachBlock)
{
    Sender sender;
    sender.runtime.channel->connector = &failToOpen;

    for (int block = 1; block <= 3; ++block)
    {
        runWithTargets (sender.runtime, CommandIndex::update);
        EXPECT_EQ (sender.source.getConnectionStatus(), "Disonnected");
        EXPECT_TRUE (quorvane::test::waitUntil ([&] { return sender.runtime.channel->connectAttempts.load() >= block; }));
        EXPECT_EQ (sender.runtime.channel->connectAttempts.load(), block);
    }

    sender.runtime.channel->connector = &OscSendChannel::openSocket;
    runWithTargets (sender.runtime, CommandIndex::update);
    EXPECT_TRUE (quorvane::test::waitUntil ([&] { return sender.runtime.channel->isConnected(); }));

    for (int block = 0; block < 3; ++block)
    {
        runWithTargets (sender.runtime, CommandIndex::update);
        EXPECT_EQ (sender.source.getConnectionStatus(), "Connected");
    }
    std::this_thread::sleep_for (10ms);
    EXPECT_EQ (sender.runtime.channel->connectAttempts.load(), 4);
}

// A host name is looked up once per change of "rcvip" (off the sender thread), not once per value;
// an address needs no look-up.
TEST (SynthOSCSenderModSource, AHostNameIsLookedUpOncePerChange)
{
    const ScriptedResolver resolver;
    LoopbackReceiver receiver;
    ASSERT_NE (receiver.port, 0);

    Sender sender;
    for (const char* host : { "loopback.test", "127.0.0.1", "loopback.test" })
    {
        const auto sent = receiver.count();
        aim (sender, receiver, host, "/named");
        EXPECT_TRUE (playFor ({ &sender }, [&] { return receiver.count() >= sent + 50; })) << host;
    }

    EXPECT_EQ (ScriptedResolver::loopback().load(), 2);
    EXPECT_EQ (sender.runtime.channel->lookUpAttempts.load(), 2);
}

// A name that is not found (the network or name server not up yet) is looked up again after
// pauses that double from one second to thirty, for as long as its unit exists; meanwhile nothing
// is sent and the unit shows "Disonnected". Once found it sends and shows "Connected".
TEST (SynthOSCSenderModSource, ANameNotFoundIsLookedUpAgainWithGrowingPausesUntilFound)
{
    const std::vector<juce::uint32> pauses { 1000, 2000, 4000, 8000, 16000, 30000, 30000 };
    const ScriptedResolver resolver ((int) pauses.size());
    const SteppedClock clock;
    LoopbackReceiver receiver;
    ASSERT_NE (receiver.port, 0);

    Sender sender;
    aim (sender, receiver, "flaky.test", "/flaky");
    // A pause counts from the moment the sender thread takes the look-up's answer, a little after
    // the resolver is asked: the clock moves only once that round is over.
    ASSERT_TRUE (playFor ({ &sender }, [] { return ScriptedResolver::flaky() == 1; }));
    ASSERT_TRUE (waitForWholeRound());

    for (const auto pause : pauses)
    {
        const int lookUps = ScriptedResolver::flaky();
        SteppedClock::step (pause - 1);
        EXPECT_EQ (status (sender), "Disonnected");
        EXPECT_EQ (ScriptedResolver::flaky().load(), lookUps) << "not before " << pause << " ms";
        EXPECT_EQ (sender.runtime.channel->messagesSent.load(), 0);

        SteppedClock::step (1);
        EXPECT_TRUE (playFor ({ &sender }, [&] { return ScriptedResolver::flaky() == lookUps + 1; })) << pause;
        ASSERT_TRUE (waitForWholeRound());
    }

    EXPECT_TRUE (playFor ({ &sender }, [&] { return receiver.countOf ("/flaky") >= 50; }));
    EXPECT_EQ (status (sender), "Connected");

    // A unit that goes stops looking its name up.
    auto gone = std::make_unique<Sender>();
    aim (*gone, receiver, "unknown.test", "/gone");
    ASSERT_TRUE (playFor ({ gone.get() }, [] { return ScriptedResolver::unknown() == 1; }));
    EXPECT_EQ (status (*gone), "Disonnected");
    gone.reset();
    ASSERT_TRUE (waitForWholeRound());
    SteppedClock::step (10 * OscSendChannel::longestRetryPauseMs);
    ASSERT_TRUE (waitForWholeRound());
    EXPECT_EQ (ScriptedResolver::unknown().load(), 1);
    EXPECT_EQ (ScriptedResolver::flaky().load(), (int) pauses.size() + 1);
}

// A resolver that does not answer holds up no other channel: while it hangs, a channel joins the
// sender thread and sends, and the hanging channel's unit goes away, abandoning its look-up, each
// without waiting for it; and the values of the hanging channel ask for no more look-ups. Only
// the channel that sends shows "Connected".
TEST (OscSendThreads, AResolverThatDoesNotAnswerHoldsUpNoOtherChannel)
{
    const ScriptedResolver resolver;
    LoopbackReceiver receiver;
    ASSERT_NE (receiver.port, 0);

    auto silent = std::make_unique<Sender>();
    aim (*silent, receiver, "silent.test", "/silent");
    ASSERT_TRUE (playFor ({ silent.get() }, [] { return ScriptedResolver::waiting(); }));

    auto other = std::make_unique<Sender>(); // attaches while the look-up hangs
    aim (*other, receiver, "127.0.0.1", "/other");
    EXPECT_TRUE (playFor ({ silent.get(), other.get() }, [&] { return receiver.countOf ("/other") >= 100; }));
    EXPECT_EQ (status (*silent), "Disonnected");
    EXPECT_EQ (status (*other), "Connected");

    silent.reset(); // its unit leaves the sender thread
    ASSERT_TRUE (waitForWholeRound());
    EXPECT_EQ (ScriptedResolver::abandoned().load(), 1);

    const int sent = receiver.countOf ("/other");
    EXPECT_TRUE (playFor ({ other.get() }, [&] { return receiver.countOf ("/other") >= sent + 100; }));
    EXPECT_TRUE (ScriptedResolver::waiting());
    EXPECT_EQ (ScriptedResolver::silent().load(), 1);
    EXPECT_EQ (receiver.countOf ("/silent"), 0);
}

// Stopping a sender thread (the module's goes at exit or unload) does not wait for a look-up
// under way, here one that would never answer; the channel abandons it as it goes.
TEST (OscSendThreads, ASenderThreadStopsWithoutWaitingForALookUp)
{
    const ScriptedResolver resolver;
    auto thread = std::make_unique<OscSenderThread>();
    thread->startLookUp = &ScriptedResolver::start;

    auto channel = std::make_shared<OscSendChannel>();
    channel->attach (*thread);
    channel->setTarget ("silent.test", "9", "/silent");
    ASSERT_TRUE (waitForWholeRound (*thread));
    ASSERT_EQ (ScriptedResolver::silent().load(), 1);

    thread.reset();
    channel.reset();
    EXPECT_EQ (ScriptedResolver::abandoned().load(), 1);
}

// The system's resolver, asked without waiting: a name from the hosts file is found, an empty
// one is not asked for, and look-ups dropped while under way are let go of safely (the library
// may still be working on them).
TEST (OscSystemHostLookup, FindsAHostsFileNameAndLetsAbandonedLookUpsGo)
{
    for (int i = 0; i < 20; ++i)
        EXPECT_NE (OscSystemHostLookup::start ("localhost", false), nullptr);

    const auto lookUp = OscSystemHostLookup::start ("localhost", false);
    ASSERT_NE (lookUp, nullptr);
    OscHostLookup::Text address {};
    auto outcome = OscHostLookup::Outcome::underWay;
    EXPECT_TRUE (quorvane::test::waitUntil ([&] { return (outcome = lookUp->poll (address)) != OscHostLookup::Outcome::underWay; }));

    EXPECT_EQ (outcome, OscHostLookup::Outcome::found);
    EXPECT_STREQ (address.data(), "127.0.0.1");
    EXPECT_EQ (OscSystemHostLookup::start ("", false), nullptr);
}

// The module hands the library a bounded number of look-ups, abandoned ones counted until the
// library lets go of them; the rest wait, first look-ups ahead of retries. Look-ups of one name
// share one request, and one dropped while it waits never reaches the library.
TEST (OscSystemHostLookup, KeepsABoundedNumberInTheLibraryAndPutsFirstLookUpsFirst)
{
    const StalledNameServer nameServer;
    const auto silent = [] (int i) { return std::to_string (i) + ".silent.test"; };
    constexpr auto bound = (size_t) OscSystemHostLookup::maxInResolver;

    std::vector<std::unique_ptr<OscHostLookup>> held;
    for (size_t i = 0; i < bound; ++i)
        held.push_back (OscSystemHostLookup::start (silent ((int) i).c_str(), false));
    const auto retry = OscSystemHostLookup::start ("retried.silent.test", true);
    auto dropped = OscSystemHostLookup::start ("dropped.silent.test", false);
    const auto loopback = OscSystemHostLookup::start ("loopback.test", false);
    const auto shared = OscSystemHostLookup::start (silent (0).c_str(), true);

    EXPECT_EQ (StalledNameServer::inHands(), bound);
    EXPECT_FALSE (held[0]->isQueued());
    EXPECT_FALSE (shared->isQueued());
    EXPECT_TRUE (retry->isQueued());
    EXPECT_TRUE (loopback->isQueued());

    OscHostLookup::Text address {};
    dropped.reset();
    held[1].reset(); // abandoned, still in the library's hands
    EXPECT_EQ (loopback->poll (address), OscHostLookup::Outcome::underWay);
    EXPECT_EQ (StalledNameServer::inHands(), bound);

    // An answer frees a place: the first look-up waiting takes it, before the retry asked earlier.
    StalledNameServer::release (silent (0));
    EXPECT_EQ (held[0]->poll (address), OscHostLookup::Outcome::notFound);
    EXPECT_EQ (shared->poll (address), OscHostLookup::Outcome::notFound);
    auto outcome = OscHostLookup::Outcome::underWay;
    EXPECT_TRUE (quorvane::test::waitUntil ([&] { return (outcome = loopback->poll (address)) != OscHostLookup::Outcome::underWay; }));
    EXPECT_EQ (outcome, OscHostLookup::Outcome::found);
    EXPECT_STREQ (address.data(), "127.0.0.1");
    EXPECT_TRUE (quorvane::test::waitUntil ([&] { return (retry->poll (address), ! retry->isQueued()); }));

    // The abandoned one keeps its place until the library lets go of it.
    EXPECT_EQ (OscSystemHostLookup::countInResolver(), (int) bound);
    StalledNameServer::release (silent (1));
    EXPECT_EQ (OscSystemHostLookup::countInResolver(), (int) bound - 1);

    std::vector<std::string> expected;
    for (size_t i = 0; i < bound; ++i)
        expected.push_back (silent ((int) i));
    expected.insert (expected.end(), { "loopback.test", "retried.silent.test" });
    EXPECT_EQ (StalledNameServer::handed(), expected);
    EXPECT_EQ (StalledNameServer::mostInHands(), bound);
}

// The hosts file, read as the C library's "files" source reads it for an IPv4 look-up.
TEST (OscHostLookup, FindsNamesInAHostsFile)
{
    const TemporaryFolder folder;
    // Appended rather than joined with +: g++ 12 warns falsely about the joined temporaries.
    std::string text = "# name   address\n"
                             "::1\tlocalhost ip6-localhost\n"
                             "127.0.0.1 localhost\n"
                             "   \n"
                             "192.0.2.5   Mixer.Studio \t mixer  # the desk\n"
                             "192.0.2.6 mixer second\n"
                             "192.0.2.7#commented\n"
                             "fe80::1 sixonly\n"
                             "not-an-address broken\n"
                             "192.0.2.8 ";
    text.append (5000, 'x').append (" afterlong\n"
                                    "192.0.2.9 last");
    const auto hosts = folder.write ("hosts", juce::MemoryBlock (text.data(), text.size())).getFullPathName();

    struct Case { const char* host; const char* address; };
    for (const auto& c : { Case { "localhost", "127.0.0.1" }, Case { "mixer.studio", "192.0.2.5" }, Case { "MIXER", "192.0.2.5" },
                           Case { "second", "192.0.2.6" }, Case { "afterlong", "192.0.2.8" }, Case { "last", "192.0.2.9" },
                           Case { "commented", nullptr }, Case { "sixonly", nullptr }, Case { "broken", nullptr },
                           Case { "mix", nullptr }, Case { "192.0.2.5", nullptr }, Case { "", nullptr } })
    {
        OscHostLookup::Text address {};
        EXPECT_EQ (OscHostLookup::findInHostsFile (c.host, address, hosts.toRawUTF8()), c.address != nullptr) << c.host;
        if (c.address != nullptr)
        {
            EXPECT_STREQ (address.data(), c.address) << c.host;
        }
    }

    OscHostLookup::Text address {};
    EXPECT_FALSE (OscHostLookup::findInHostsFile ("localhost", address, folder.path ("none").toRawUTF8()));
    EXPECT_FALSE (OscHostLookup::findInHostsFile ("localhost", address, folder.folder.getFullPathName().toRawUTF8()));
}

// Names whose name server never answers crowd out no name the hosts file holds: beside 40 units
// on such names (more than the library works on at once), a unit on "localhost" sends without a
// look-up, and the module never has more than its bound in the library's hands.
TEST (OscSendThreads, NamesThatNeverResolveHoldUpNoHostsFileName)
{
    OscHostLookup::Text address {};
    ASSERT_TRUE (OscHostLookup::findInHostsFile ("localhost", address)) << "this machine's hosts file has no localhost";

    const StalledNameServer nameServer;
    LoopbackReceiver receiver;
    ASSERT_NE (receiver.port, 0);

    std::vector<std::unique_ptr<Sender>> silent;
    for (int i = 0; i < 40; ++i)
    {
        silent.push_back (std::make_unique<Sender>());
        aim (*silent.back(), receiver, (juce::String (i) + ".silent.test").toRawUTF8(), "/silent");
        runWithTargets (silent.back()->runtime, CommandIndex::update);
    }
    ASSERT_TRUE (quorvane::test::waitUntil ([&]
    {
        return std::all_of (silent.begin(), silent.end(), [] (const auto& s) { return s->runtime.channel->lookUpAttempts.load() == 1; });
    }));
    EXPECT_EQ (StalledNameServer::inHands(), (size_t) OscSystemHostLookup::maxInResolver);

    Sender local;
    aim (local, receiver, "localhost", "/localhost");
    EXPECT_TRUE (playFor ({ &local }, [&] { return receiver.countOf ("/localhost") >= 50; }));
    EXPECT_EQ (status (local), "Connected");
    EXPECT_EQ (status (*silent.back()), "Disonnected");
    EXPECT_EQ (local.runtime.channel->lookUpAttempts.load(), 0);
    EXPECT_EQ (StalledNameServer::mostInHands(), (size_t) OscSystemHostLookup::maxInResolver);
    EXPECT_EQ (receiver.countOf ("/silent"), 0);
}

// A unit whose host changes while its look-up does not answer keeps that one look-up: the names
// in between are never looked up, and the newest is once the first has answered.
TEST (OscSendThreads, AHostChangedManyTimesKeepsOneLookUpAndLooksUpOnlyTheNewest)
{
    const StalledNameServer nameServer;
    LoopbackReceiver receiver;
    ASSERT_NE (receiver.port, 0);

    Sender sender;
    aim (sender, receiver, "first.silent.test", "/changed");
    ASSERT_TRUE (playFor ({ &sender }, [] { return StalledNameServer::inHands() == 1; }));

    for (int change = 1; change <= 40; ++change)
    {
        const auto host = change < 40 ? juce::String (change) + ".silent.test" : juce::String ("loopback.test");
        sender.set (sender.source.getReceiverAddress(), host);
        runWithTargets (sender.runtime, CommandIndex::update);
        ASSERT_TRUE (waitForWholeRound());
    }
    EXPECT_EQ (status (sender), "Disonnected");
    EXPECT_EQ (sender.runtime.channel->lookUpAttempts.load(), 1);

    StalledNameServer::release ("first.silent.test");
    EXPECT_TRUE (playFor ({ &sender }, [&] { return receiver.countOf ("/changed") >= 50; }));
    EXPECT_EQ (StalledNameServer::handed(), (std::vector<std::string> { "first.silent.test", "loopback.test" }));
    EXPECT_EQ (StalledNameServer::mostInHands(), 1u);
    EXPECT_EQ (sender.runtime.channel->lookUpAttempts.load(), 2);
}
} // namespace tarvex::test
