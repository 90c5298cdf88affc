#include "engine/runtime/EngineFixtures.h"
#include "engine/units/sources/OscTestSupport.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelIntonationToolModSource.h"
#include "catalogue/sources/DataModelOSCSenderModSource.h"
#include "catalogue/sources/DataModelPitchTrackerModSource.h"
#include "units/sources/SynthOSCSenderModSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
juce::String hexUuid() { return juce::Uuid().toString(); }

juce::String modSource (int typeId, const juce::String& name, const juce::String& children = {})
{
    return node (elementTag(), "modsource", juce::String (typeId),
                 node ("name", "string", name) + node ("uuid", "uuid", hexUuid()) + children);
}

// The main input through a Tap Send to mix bus 2 on to the main output; a Pitch Tracker listening
// to "Tap 2", an Intonation on the main input, and an OSC Send at its defaults (unless other
// sources are given).
juce::String analysisDocument (const juce::String& sources = modSource (500, "Tracker", node ("inputsrc", "int", "3"))
                                                           + modSource (10000, "Intonation") + modSource (11000, "OSC"))
{
    const auto devices = container ("devices", "device",
                                    SmallDocument::device (1000, "Stereo In", hexUuid(), 0)
                                        + SmallDocument::device (1110, "Tap Send", hexUuid(), 1, node ("tapidx", "int", "1"))
                                        + SmallDocument::device (1100, "Stereo Out", hexUuid(), 2));

    const auto control = node ("control", "synthctrl", "0", node ("ctrlmidion", "bool", "1"));
    const auto document = node ("tarvex", "tarvexpreset", "1",
                                node ("enable", "bool", "1") + node ("latcomp", "int", "2") + node ("limiter", "int", "0") + control
                                    + container ("modsources", "modsource", sources) + devices);

    return "<Tarvex VERSION=\"58\">" + document + "</Tarvex>";
}

// An OSC Send named name that sends to host:port under the address "/name".
juce::String oscSendSource (const juce::String& name, const juce::String& host, int port)
{
    return modSource (11000, name, node ("rcvip", "string", host) + node ("rcvport", "string", juce::String (port))
                                       + node ("oscaddr", "string", "/" + name));
}

template <typename Source>
Source& onlySource (TarvexDataModel& document)
{
    auto& sources = document.getModSources();
    for (int i = 0; i < sources.getNumElements(); ++i)
        if (auto* source = dynamic_cast<Source*> (sources.getElement (i)))
            return *source;

    throw std::runtime_error ("source missing");
}
} // namespace

TEST (PitchTrackerIntonationOscEngine, TrackerFollowsATapBusAndEveryTypeRuns)
{
    Engine engine;
    ASSERT_TRUE (engine.load (binaryDocument (analysisDocument())));
    engine.prepare (48000.0, 480);
    ASSERT_TRUE (engine.renderUntilFadedIn (480));

    auto& document = *engine.holder->dataModel;
    auto& tracker = onlySource<DataModelPitchTrackerModSource> (document);
    auto& intonation = onlySource<DataModelIntonationToolModSource> (document);
    auto& osc = onlySource<DataModelOSCSenderModSource> (document);
    EXPECT_EQ (tracker.getInputConnection (0), 10);
    EXPECT_EQ (intonation.pointsPerSecond.get(), 187);
    intonation.recordRequest = true;

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    long n = 0;

    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < 480; ++i, ++n)
        {
            const auto x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) n / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        tarvexlib::TarvexCore::process (engine.holder, buffer, midi);
    }

    EXPECT_NEAR (tracker.outputValue, 0.875f, 0.005f);
    EXPECT_GT (tracker.pitchHistory.writeIndex.get(), 100);
    EXPECT_GT (intonation.referenceCurve.count.load(), 100);
    EXPECT_EQ (intonation.outputValue, 0.0f);
    EXPECT_NE (osc.getConnectionStatus(), "");
}

// An OSC Send whose receiver's name the resolver never answers holds up no rebuild: a source added
// meanwhile is built, attached and sends, as does the other one, and the hanging source itself can
// be removed, its runtime unit and channel freed.
TEST (OscSendThreads, ARebuildDoesNotWaitForAResolverThatDoesNotAnswer)
{
    const ScriptedResolver resolver;
    LoopbackReceiver receiver;
    ASSERT_NE (receiver.port, 0);

    const auto oscSource = [&receiver] (const char* name, const char* host) { return oscSendSource (name, host, receiver.port); };

    Engine engine;
    ASSERT_TRUE (engine.load (binaryDocument (analysisDocument (oscSource ("silent", "silent.test") + oscSource ("near", "127.0.0.1")))));
    engine.prepare (48000.0, 480);

    const auto playUntil = [&engine] (auto&& condition)
    {
        return engine.renderUntil ([&] (const auto&) { return condition(); }, 480, 5000);
    };

    ASSERT_TRUE (playUntil ([] { return ScriptedResolver::waiting(); }));
    EXPECT_TRUE (playUntil ([&] { return receiver.countOf ("/near") > 0; }));

    auto added = createModSource (11000, emptyTree());
    auto& osc = dynamic_cast<DataModelOSCSenderModSource&> (*added);
    osc.getReceiverPort().setValue (juce::String (receiver.port));
    osc.getOscAddress().setValue ("/added");
    engine.holder->dataModel->getModSources().addElement (added.get());

    EXPECT_TRUE (playUntil ([&] { return receiver.countOf ("/added") > 0; }));
    EXPECT_TRUE (ScriptedResolver::waiting()) << "built while the look-up hangs";
    EXPECT_FALSE (engine.builder().buildRunning.load());

    auto& sources = engine.holder->dataModel->getModSources();
    auto& silent = dynamic_cast<DataModelOSCSenderModSource&> (*sources.getElement (0));
    ASSERT_EQ (silent.getOscAddress().committedValue, "/silent");
    const std::weak_ptr<OscSendChannel> silentChannel = dynamic_cast<SynthOSCSenderModSource&> (*silent.getRuntimeInstance (0)).channel;
    sources.getTree().removeChild (0, nullptr);
    EXPECT_TRUE (playUntil ([&] { return silentChannel.expired(); }));
    EXPECT_TRUE (ScriptedResolver::waiting()) << "removed while the look-up hangs";

    const int sent = receiver.countOf ("/near");
    EXPECT_TRUE (playUntil ([&] { return receiver.countOf ("/near") > sent + 10; }));
    EXPECT_EQ (receiver.countOf ("/silent"), 0);
}

// Engines whose OSC Sends look names up are played and taken down in random orders, now and then
// with the module-wide caches as the framework's shutdown deletes them, while their look-ups are
// under way, wait for a retry or have found the name; many times in a row. As its engine goes,
// every channel leaves the sender thread and abandons the look-up it had under way.
TEST (OscSendThreads, EnginesGoWhileTheirLookUpsAreUnderWay)
{
    const ScriptedResolver resolver (2);
    const SteppedClock clock;
    const juce::StringArray hosts { "silent.test", "unknown.test", "flaky.test", "loopback.test", "127.0.0.1" };

    // Keeps the sender thread running from the start, so that its rounds can be waited for.
    const auto keeper = std::make_shared<OscSendChannel>();
    keeper->attach();

    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        juce::Random random (round);

        std::vector<std::unique_ptr<Engine>> engines;
        int silentSources = 0;
        for (int e = 1 + random.nextInt (3); e > 0; --e)
        {
            juce::String sources;
            for (int s = 1 + random.nextInt (3); s > 0; --s)
            {
                const auto host = hosts[random.nextInt (hosts.size())];
                silentSources += host == "silent.test" ? 1 : 0;
                sources += oscSendSource ("osc" + juce::String (s), host, 9);
            }

            engines.push_back (std::make_unique<Engine>());
            ASSERT_TRUE (engines.back()->load (binaryDocument (analysisDocument (sources))));
            engines.back()->prepare (48000.0, 256, 2, random.nextBool());
        }

        // Some rounds end at once, some after a few blocks, some once every silent name is being
        // looked up.
        const int silentBefore = ScriptedResolver::silent();
        const bool untilLookedUp = random.nextBool();
        const auto play = [&]
        {
            for (auto& engine : engines)
                engine->block (256);
            SteppedClock::step ((juce::uint32) random.nextInt (4000));
            quorvane::test::pumpMessages (0);
        };

        for (int block = random.nextInt (10); block > 0; --block)
            play();

        for (int block = 0; untilLookedUp && block < 5000 && ScriptedResolver::silent() < silentBefore + silentSources; ++block)
            play();

        if (untilLookedUp)
        {
            EXPECT_GE (ScriptedResolver::silent().load(), silentBefore + silentSources);
        }

        while (! engines.empty())
            engines.erase (engines.begin() + random.nextInt ((int) engines.size()));

        if (random.nextBool())
            juce::DeletedAtShutdown::deleteAll();

        ASSERT_TRUE (waitForWholeRound());
        EXPECT_EQ (ScriptedResolver::abandoned().load(), ScriptedResolver::silent().load());
    }

    RecordProperty ("abandonedLookUps", ScriptedResolver::abandoned().load());
    keeper->detach();
}
} // namespace tarvex::test
