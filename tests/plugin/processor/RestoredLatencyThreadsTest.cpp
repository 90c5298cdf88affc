// What the host is told of a restore's latency while the engine builds the restored settings on
// its builder thread and reports on the message thread: the settings' latency at the rate the
// plug-in runs at, held until their graph plays, or until their build ends without a graph, when
// the graph that plays on is told.

#include "ProcessorFixtures.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane
{
namespace
{
    using test::restore;
    constexpr int blockSize = 512;

    // Refused, on any thread, allocations this large or larger fail a linear-phase build in two
    // bands, and nothing else the test does meanwhile.
    constexpr size_t linearPhaseBuildAllocationBytes = 16384;

    // Two bands with linear phase, saved where they had the latency given (2304: at 48 kHz).
    juce::MemoryBlock linearPhaseState (int savedLatency)
    {
        return test::chunkOf ("<Quorvane version=\"2\" lts=\"" + juce::String (savedLatency)
                              + "\"><Internal><PARAM id=\"poperation\" value=\"1\"/><PARAM id=\"plinp\" value=\"1\"/></Internal></Quorvane>");
    }

    // Plays blocks in real time, the message thread running between them, until the graph built
    // for the request (or a later one) plays and its report has reached the processor.
    bool playUntilTheGraphOf (QuorvaneAudioProcessor& processor, std::uint32_t request)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto& runtime = *processor.getEngineInstance()->runtime;
        return test::pumpMessagesUntil ([&]
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            return runtime.getGraphLatency().isBuiltFor (request) && ! test::documentOf (processor).engineSilenced.get()
                && ! runtime.isLatencyReportPending() && runtime.getReportedLatency() == runtime.getLatency();
        });
    }

    // A processor playing "1-Band Nice" (no latency) in real time at the rate.
    void startPlaying (QuorvaneAudioProcessor& processor, double sampleRate)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        ASSERT_TRUE (playUntilTheGraphOf (processor, processor.getEngineInstance()->runtime->getLastRequest()));
        ASSERT_EQ (processor.getLatencySamples(), 0);
    }

    // Plays one band at 48 kHz, then restores two bands in linear phase while the builder holds
    // its builds: the restore is told their latency at once, and their build has not begun.
    void restoreWithBuildsHeld (QuorvaneAudioProcessor& processor)
    {
        startPlaying (processor, 48000.0);
        processor.getEngineInstance()->runtime->getBuilder().holdBuildsForTests (true);
        restore (processor, linearPhaseState (2304));
        EXPECT_EQ (processor.getLatencySamples(), 2304);
    }

    // Lets the held build go with allocations of its size refused: it ends without a graph, and
    // the host is told the graph that plays on (none with latency).
    void failTheHeldBuild (QuorvaneAudioProcessor& processor)
    {
        auto& runtime = *processor.getEngineInstance()->runtime;
        const auto request = runtime.getLastRequest();
        {
            const test::FailingAllocations failing (linearPhaseBuildAllocationBytes);
            runtime.getBuilder().holdBuildsForTests (false);
            ASSERT_TRUE (test::waitUntil ([&] { return runtime.getBuildReport().lastUnbuilt == request; }));
            EXPECT_GT (failing.failures(), 0);
        }
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.getLatencySamples() == 0; }));
        EXPECT_FALSE (runtime.getGraphLatency().isBuiltFor (request));
    }

    // Every latency the host is told, on whatever thread it is told, in order.
    struct ToldLatencies : juce::AudioProcessorListener
    {
        explicit ToldLatencies (QuorvaneAudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~ToldLatencies() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (! details.latencyChanged)
                return;
            const std::lock_guard<std::mutex> guard (lock);
            told.push_back (processor.getToldLatency());
        }

        std::vector<int> values()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return told;
        }

        QuorvaneAudioProcessor& processor;
        std::mutex lock;
        std::vector<int> told;
    };

    // Runs work on a thread of its own the first time the processor has measured a settings'
    // latency, before what it measured is used; the measuring thread waits for it.
    void onFirstMeasurement (QuorvaneAudioProcessor& processor, std::function<void()> work)
    {
        auto done = std::make_shared<bool> (false);
        processor.getSettingsLatency().onMeasuredForTests ([done, work = std::move (work)]
        {
            if (std::exchange (*done, true))
                return;
            std::thread (work).join();
        });
    }
} // namespace

// A restore whose build has an allocation refused on the builder thread: the graph from before the
// restore plays on, and once the engine's report of the build reaches the message thread, the host
// is told that graph's latency. The hold is over: the next graph's latency is told as it comes.
TEST (RestoredLatencyThreads, ARestoreWhoseBuildFailsIsToldTheGraphThatPlaysOn)
{
    QuorvaneAudioProcessor processor;
    restoreWithBuildsHeld (processor);
    failTheHeldBuild (processor);
    EXPECT_EQ (processor.getToldLatency(), 0);
    auto& runtime = *processor.getEngineInstance()->runtime;

    // Asked for again (2x oversampling), the settings build and play, and are told.
    test::setRaw (processor.getInternalParameters(), ParameterIds::oversampling, 1.0f);
    ASSERT_TRUE (playUntilTheGraphOf (processor, runtime.getLastRequest()));
    EXPECT_EQ (processor.getLatencySamples(), runtime.getLatency());
    EXPECT_GT (processor.getLatencySamples(), 2304);
}

// A restore whose build is dropped before it starts, for the host's prepare at a rate the engine
// builds no graph at (its settings refused): the host is told the latency of the graph it had,
// and told the restored settings' at once when it prepares at a rate they play at again.
TEST (RestoredLatencyThreads, ARestoreWhoseBuildIsDroppedIsToldTheGraphThatPlaysOn)
{
    QuorvaneAudioProcessor processor;
    restoreWithBuildsHeld (processor);
    auto& runtime = *processor.getEngineInstance()->runtime;
    processor.releaseResources();
    processor.prepareToPlay (22050.0, blockSize);
    EXPECT_EQ (processor.getLatencySamples(), 2304);
    const auto refused = runtime.getLastRequest();
    runtime.getBuilder().holdBuildsForTests (false);

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return runtime.getBuildReport().lastUnbuilt == refused && processor.getLatencySamples() == 0; }));

    processor.releaseResources();
    processor.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (processor.getLatencySamples(), 2304);
    ASSERT_TRUE (playUntilTheGraphOf (processor, runtime.getLastRequest()));
    EXPECT_EQ (processor.getLatencySamples(), 2304);
}

// A state saved at 48 kHz restored where the plug-in runs at 44.1 or 96 kHz is told the latency it
// has there at once, as is one saved by an earlier version (its mode among the host's
// parameters): while the plug-in plays, when it never ran before it is prepared (the saved
// latency until then), and when it last ran at another rate and is prepared after the restore.
TEST (RestoredLatencyThreads, AStateRestoredAtAnotherRateIsToldItsLatencyThereAtOnce)
{
    const auto savedAt48k = linearPhaseState (2304);
    const auto earlierVersion = test::chunkOf (R"(<Quorvane lts="2304"><PARAM id="poperation" value="1"/>)"
                                               R"(<Internal><PARAM id="plinp" value="1"/></Internal></Quorvane>)");
    for (const auto& [rate, latency] : { std::pair { 44100.0, 2117 }, { 96000.0, 4608 } })
    {
        for (const auto* state : { &savedAt48k, &earlierVersion })
        {
            SCOPED_TRACE (juce::String (rate) + (state == &earlierVersion ? ", earlier version" : ""));
            {
                QuorvaneAudioProcessor playing;
                startPlaying (playing, rate);
                restore (playing, *state);
                EXPECT_EQ (playing.getLatencySamples(), latency);
                ASSERT_TRUE (playUntilTheGraphOf (playing, playing.getEngineInstance()->runtime->getLastRequest()));
                EXPECT_EQ (playing.getLatencySamples(), latency);
            }
            {
                QuorvaneAudioProcessor neverRan;
                restore (neverRan, *state);
                EXPECT_EQ (neverRan.getLatencySamples(), 2304);
                neverRan.prepareToPlay (rate, blockSize);
                EXPECT_EQ (neverRan.getLatencySamples(), latency);
            }
            {
                QuorvaneAudioProcessor ranElsewhere;
                startPlaying (ranElsewhere, 48000.0);
                ranElsewhere.releaseResources();
                restore (ranElsewhere, *state);
                EXPECT_EQ (ranElsewhere.getLatencySamples(), 2304);
                ranElsewhere.prepareToPlay (rate, blockSize);
                EXPECT_EQ (ranElsewhere.getLatencySamples(), latency);
                ASSERT_TRUE (playUntilTheGraphOf (ranElsewhere, ranElsewhere.getEngineInstance()->runtime->getLastRequest()));
                EXPECT_EQ (ranElsewhere.getLatencySamples(), latency);
            }
        }
    }
}
} // namespace quorvane

namespace quorvane
{
// Two of the host's threads: one restores two bands in linear phase while the other prepares at a
// new rate or changes a private setting, the second coming in between the first's measurement of
// the latency of what it saw and its decision (the first measurement of settings at a rate takes
// tens of milliseconds). Whichever decides last decides with the settings and the rate current
// then: the host is told nothing but the latency that plays at the end, and it is told that.
TEST (RestoredLatencyThreads, ARestoreBesideAPrepareOrAChangeIsToldOnlyWhatPlays)
{
    enum class Second { prepareAt96k, changeLinearPhaseOff };
    const struct
    {
        const char* what;
        Second second;
        bool restoreFirst; // whose measurement the second thread comes in after
        bool playing;      // at 48 kHz, else released after playing there
        int latency;       // what plays at the end
    } cases[] = {
        { "a prepare at 96 kHz while the restore measures", Second::prepareAt96k, true, false, 4608 },
        { "a restore while the prepare at 96 kHz measures", Second::prepareAt96k, false, false, 4608 },
        { "linear phase switched off while the restore measures", Second::changeLinearPhaseOff, true, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuorvaneAudioProcessor processor;
        startPlaying (processor, 48000.0);
        if (! c.playing)
            processor.releaseResources();

        ToldLatencies told (processor);
        const auto restoreState = [&processor] { restore (processor, linearPhaseState (2304)); };
        const auto second = [&processor, &c]
        {
            if (c.second == Second::prepareAt96k)
                processor.prepareToPlay (96000.0, blockSize);
            else
                test::setRaw (processor.getInternalParameters(), ParameterIds::linearPhase, 0.0f);
        };

        onFirstMeasurement (processor, c.restoreFirst ? std::function<void()> (second) : std::function<void()> (restoreState));
        std::thread (c.restoreFirst ? std::function<void()> (restoreState) : std::function<void()> (second)).join();
        processor.getSettingsLatency().onMeasuredForTests ({});

        // The changes the other threads queued reach the document on the message thread.
        ASSERT_TRUE (test::deliverPostedMessages());
        ASSERT_TRUE (playUntilTheGraphOf (processor, processor.getEngineInstance()->runtime->getLastRequest()));
        EXPECT_EQ (processor.getEngineInstance()->runtime->getLatency(), c.latency);
        EXPECT_EQ (processor.getLatencySamples(), c.latency);
        EXPECT_EQ (processor.getSharedState().loadedBandIndex, 1);
        for (const auto latency : told.values())
            EXPECT_EQ (latency, c.latency);
    }
}

// A restore while the one before it still holds (its graph not built yet), on the message thread:
// it writes its settings one by one (mode, linear phase, oversampling), each applied as it comes.
// The host is told the latency of all of them together, never that of a mix of the two states.
TEST (RestoredLatencyThreads, ARestoreIsToldOnlyOnceAllItsSettingsAreIn)
{
    QuorvaneAudioProcessor processor;
    restoreWithBuildsHeld (processor);
    ToldLatencies told (processor);
    restore (processor, test::settingsChunk (2, 1, false)); // three bands, 2x oversampling
    const auto expected = processor.getSettingsLatency().measure ({ modeFromIndex (2), false, 1 }, 48000.0);
    ASSERT_TRUE (expected.has_value());
    EXPECT_EQ (told.values(), std::vector<int> { *expected });

    auto& runtime = *processor.getEngineInstance()->runtime;
    runtime.getBuilder().holdBuildsForTests (false);
    ASSERT_TRUE (playUntilTheGraphOf (processor, runtime.getLastRequest()));
    EXPECT_EQ (runtime.getLatency(), *expected);
    EXPECT_EQ (processor.getLatencySamples(), *expected);
    EXPECT_EQ (told.values(), std::vector<int> { *expected });
}

// A linear-phase or oversampling change made while the plug-in is inactive, whose graph is not
// built yet when the host activates it again at the same rate: the activation tells the latency
// the settings have, as a restore does, and it stands once their graph plays.
TEST (RestoredLatencyThreads, SettingsChangedWhileInactiveAreToldAtActivationAtOnce)
{
    const struct
    {
        const char* id;
        float value;
        LatencySettings settings;
    } changes[] = {
        { ParameterIds::linearPhase, 1.0f, { modeFromIndex (1), true, 0 } },
        { ParameterIds::oversampling, 1.0f, { modeFromIndex (1), false, 1 } },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.id);
        QuorvaneAudioProcessor processor;
        startPlaying (processor, 48000.0);
        restore (processor, test::settingsChunk (1, 0, false));
        auto& runtime = *processor.getEngineInstance()->runtime;
        ASSERT_TRUE (playUntilTheGraphOf (processor, runtime.getLastRequest()));
        ASSERT_EQ (processor.getLatencySamples(), 0);

        processor.releaseResources();
        runtime.getBuilder().holdBuildsForTests (true);
        test::setRaw (processor.getInternalParameters(), change.id, change.value);
        EXPECT_EQ (processor.getLatencySamples(), 0);

        const auto expected = processor.getSettingsLatency().measure (change.settings, 48000.0);
        ASSERT_TRUE (expected.has_value());
        ASSERT_GT (*expected, 0);
        processor.prepareToPlay (48000.0, blockSize);
        EXPECT_EQ (processor.getLatencySamples(), *expected);

        runtime.getBuilder().holdBuildsForTests (false);
        ASSERT_TRUE (playUntilTheGraphOf (processor, runtime.getLastRequest()));
        EXPECT_EQ (runtime.getLatency(), *expected);
        EXPECT_EQ (processor.getLatencySamples(), *expected);
    }
}

// A restore whose build had an allocation refused, the earlier graph playing on: restoring the same
// state again, or activating the plug-in again, asks for the build again, and once allocations
// succeed, the restored settings play and are told.
TEST (RestoredLatencyThreads, ARestoreWhoseBuildFailedIsBuiltAgainOnceAllocationSucceeds)
{
    for (const bool restoreAgain : { true, false })
    {
        SCOPED_TRACE (restoreAgain ? "restored again" : "activated again");
        QuorvaneAudioProcessor processor;
        restoreWithBuildsHeld (processor);
        failTheHeldBuild (processor);

        if (restoreAgain)
        {
            restore (processor, linearPhaseState (2304));
        }
        else
        {
            processor.releaseResources();
            processor.prepareToPlay (48000.0, blockSize);
        }
        EXPECT_EQ (processor.getLatencySamples(), 2304);

        auto& runtime = *processor.getEngineInstance()->runtime;
        ASSERT_TRUE (playUntilTheGraphOf (processor, runtime.getLastRequest()));
        EXPECT_EQ (runtime.getLatency(), 2304);
        EXPECT_EQ (processor.getLatencySamples(), 2304);
    }
}
} // namespace quorvane
