#include "BlockShape.h"
#include "EngineFixtures.h"

#include "runtime/RuntimeState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace tarvex::test
{
namespace TC = tarvexlib::TarvexCore;

namespace
{
struct RuntimeFixture : ::testing::Test
{
    Runtime& runtime() { return *engine.holder->runtime; }
    TarvexDataModel& document() { return *engine.holder->dataModel; }

    // A copy of the settings the next build will use.
    const RuntimeState& requested()
    {
        runtime().copyRequestedState (requestedCopy);
        return requestedCopy;
    }

    const RuntimeState& live() { return runtime().getLiveState(); }

    // Loads a document, prepares and renders until the engine plays it.
    void play (const SmallDocument& document = {}, double sampleRate = 48000.0, int blockSize = 512)
    {
        ASSERT_TRUE (engine.load (document));
        engine.holder->liveHostValues.macro[0] = level;
        engine.prepare (sampleRate, blockSize);
        ASSERT_TRUE (engine.renderUntilPlaying (blockSize));
    }

    bool buildPending() { return engine.builder().buildRequested || engine.builder().buildRunning; }

    static constexpr float level = 0.5f;
    Engine engine;
    RuntimeState requestedCopy { TarvexDataModel::maxVoices };
};

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples()) == 0.0f;
}
} // namespace

TEST_F (RuntimeFixture, PlaysOnlyAfterPrepareAndATakeOver)
{
    ASSERT_TRUE (engine.load (SmallDocument {}));
    engine.holder->liveHostValues.macro[0] = level;

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (isSilent (engine.block()));
        quorvane::test::pumpMessages (5);
    }

    EXPECT_FALSE (buildPending()) << "nothing is built before prepare";
    engine.prepare();
    ASSERT_TRUE (engine.renderUntilPlaying());
    EXPECT_NEAR (engine.block().getSample (0, 511), level, 1.0e-5f);
    EXPECT_FALSE (engine.isSilenced());
}

TEST_F (RuntimeFixture, ALongerBlockIsSilentAndRebuildsWithTheNextPowerOfTwo)
{
    play();
    EXPECT_EQ (live().blockCapacity, 512);

    {
        // A writer holds the document, so the rebuild cannot finish while these blocks run.
        const ForeignLock writer (document().getLock());

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE (isSilent (engine.block (1000))) << i;
            EXPECT_TRUE (engine.isSilenced());
            quorvane::test::pumpMessages (5);
        }

        EXPECT_EQ (requested().blockCapacity, 1024);
    }

    ASSERT_TRUE (engine.renderUntilPlaying (1000));
    EXPECT_EQ (live().blockCapacity, 1024);
    EXPECT_NEAR (engine.block (1000).getSample (1, 999), level, 1.0e-5f);
}

TEST_F (RuntimeFixture, OversamplingIsCappedByTheHostRate)
{
    struct Case
    {
        double sampleRate;
        int cap, exponent;
        double engineRate;
    };

    // The document asks for 4x; the engine rate stays at or below 384 kHz, from the truncated rate.
    const Case cases[] { { 44100.0, 3, 2, 176400.0 }, { 48000.0, 3, 2, 192000.0 }, { 88200.0, 2, 2, 352800.0 },
                         { 96000.0, 2, 2, 384000.0 }, { 176400.0, 1, 1, 352800.0 }, { 192000.0, 1, 1, 384000.0 },
                         { 384000.0, 0, 0, 384000.0 }, { 768000.0, 0, 0, 768000.0 }, { 44100.5, 3, 2, 176400.0 },
                         { 48000.0, 3, 2, 192000.0 } };

    SmallDocument document;
    document.oversampling = 2;
    ASSERT_TRUE (engine.load (document));

    for (const auto& c : cases)
    {
        engine.prepare (c.sampleRate);
        const auto& settings = requested();
        EXPECT_EQ (runtime().getMaxOversamplingExponent(), c.cap) << c.sampleRate;
        EXPECT_EQ (settings.oversamplingExponent, c.exponent) << c.sampleRate;
        EXPECT_EQ (settings.oversamplingFactor, 1 << c.exponent) << c.sampleRate;
        EXPECT_EQ (settings.engineRate, c.engineRate) << c.sampleRate;
    }
}

TEST_F (RuntimeFixture, FractionalAndVeryHighHostRatesBuildAndPlay)
{
    struct Case
    {
        double sampleRate;
        int oversampling;
    };

    // Without oversampling the engine runs at the truncated rate, below the host's own.
    for (const auto& c : { Case { 44100.5, 0 }, Case { 47999.9, 0 }, Case { 96000.25, 0 }, Case { 44100.5, 1 }, Case { 500000.0, 1 } })
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, oversampling " + juce::String (c.oversampling));
        SmallDocument document;
        document.oversampling = c.oversampling;
        play (document, c.sampleRate);
        EXPECT_EQ (live().engineRate, std::trunc (c.sampleRate) * live().oversamplingFactor);
        EXPECT_NEAR (engine.block().getSample (0, 511), level, 1.0e-5f);
    }
}

TEST_F (RuntimeFixture, VoicingFollowsTheControlBlock)
{
    struct Case
    {
        int voicingMode, polyphony, voices;
        bool polyphonic;
    };

    for (const auto& c : { Case { 1, 7, 4, true }, Case { 1, 2, 2, true }, Case { 0, 7, 1, false }, Case { 1, 0, 1, true } })
    {
        SmallDocument document;
        document.voicingMode = c.voicingMode;
        document.polyphony = c.polyphony;
        ASSERT_TRUE (engine.load (document));

        const auto& settings = requested();
        EXPECT_EQ (settings.voices, c.voices) << c.voicingMode << " " << c.polyphony;
        EXPECT_EQ (settings.polyphonic, c.polyphonic) << c.voicingMode << " " << c.polyphony;
    }
}

TEST_F (RuntimeFixture, ManualLatencyCountsOnlyInManualMode)
{
    play();
    ASSERT_EQ (requested().latencyCompensationMode, 2);

    document().getManualLatency().setValue (5.0f);
    EXPECT_EQ (requested().latencyCompensationMs, 0.0);

    document().getLatencyCompensation().setValue (1);
    EXPECT_EQ (requested().latencyCompensationMode, 1);
    EXPECT_EQ (requested().latencyCompensationMs, 5.0);

    document().getManualLatency().setValue (7.0f);
    EXPECT_EQ (requested().latencyCompensationMs, 7.0);
}

TEST_F (RuntimeFixture, DisabledEngineHasDryOneAndWetZeroInEveryBlock)
{
    SmallDocument document;
    document.enable = false;
    ASSERT_TRUE (engine.load (document));
    engine.prepare();

    for (int i = 0; i < 20; ++i)
    {
        engine.holder->liveHostValues.dryGain = 0.25f;
        engine.holder->liveHostValues.wetGain = 0.75f;
        engine.block();
        quorvane::test::pumpMessages (2);

        const auto& values = runtime().getProcessor().getContext().hostValues;
        EXPECT_EQ (values.dryGain, 1.0f);
        EXPECT_EQ (values.wetGain, 0.0f);
    }
}

TEST_F (RuntimeFixture, ReleaseAndPrepareWithTheSameSettingsResumeWithoutARebuild)
{
    play();
    const auto listBefore = live().perSampleList;

    tarvexlib::TarvexCore::release (engine.holder);
    EXPECT_TRUE (isSilent (engine.block()));
    EXPECT_TRUE (engine.isSilenced());

    // A value changed while released is met at once: the engine resumes from a reset, so its
    // smoothers start on their targets instead of gliding from where they stopped.
    engine.holder->liveHostValues.macro[0] = 2.0f * level;
    engine.prepare();
    EXPECT_FALSE (buildPending());

    const auto out = engine.block();
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 2.0f * level);
    EXPECT_NEAR (out.getSample (0, 511), 2.0f * level, 1.0e-5f);
    EXPECT_TRUE (live().perSampleList.sharesContentsWith (listBefore)) << "the graph was not rebuilt";
}

TEST_F (RuntimeFixture, ALatencyChangeReachesTheCallbackOnTheMessageThreadBeforeTheFadeIn)
{
    play();
    ASSERT_TRUE (engine.latencies.empty());

    document().getOversampling().setValue (1);
    ASSERT_TRUE (engine.renderUntil ([this] (const auto&) { return ! engine.latencies.empty(); }));
    EXPECT_TRUE (engine.latencyOnMessageThread);

    const int latency = engine.latencies.back();
    EXPECT_GT (latency, 0);
    EXPECT_EQ (latency, runtime().getReportedLatency());
    EXPECT_EQ (latency, (int) std::nearbyint (live().hostLatency));
    EXPECT_EQ (live().oversamplingFactor, 2);

    ASSERT_TRUE (engine.renderUntilPlaying());
    EXPECT_NEAR (engine.block().getSample (0, 511), level, 1.0e-3f);
}

TEST_F (RuntimeFixture, RealtimeTakeOverFadesOutWaitsTheNewLatencyAndFadesIn)
{
    constexpr int blockSize = 256;
    play ({}, 48000.0, blockSize);

    // 2x oversampling: a new latency of 47 samples.
    document().getOversampling().setValue (1);

    std::vector<BlockShape> shapes;
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    while (juce::Time::getMillisecondCounter() < end && (shapes.empty() || shapes.back() != BlockShape::fadingIn))
    {
        const auto shape = shapeOf (engine.block (blockSize), level, 1.0e-3f);

        // The old graph plays until the new one is ready.
        if (! (shape == BlockShape::level && shapes.empty()))
            shapes.push_back (shape);

        quorvane::test::pumpMessages (1);
    }

    ASSERT_EQ (runtime().getReportedLatency(), 47);

    // The build itself takes some silent blocks besides the latency's whole blocks.
    ASSERT_GE (shapes.size(), 3u);
    EXPECT_EQ (shapes.front(), BlockShape::fadingOut);
    EXPECT_EQ (shapes.back(), BlockShape::fadingIn);
    const auto silentBlocks = std::count (shapes.begin(), shapes.end(), BlockShape::silent);
    EXPECT_EQ (silentBlocks, (std::ptrdiff_t) shapes.size() - 2);
    EXPECT_GE (silentBlocks, (47 + blockSize - 1) / blockSize);

    EXPECT_EQ (shapeOf (engine.block (blockSize), level, 1.0e-3f), BlockShape::level);
}

TEST_F (RuntimeFixture, OfflineWaitsForTheBuildAndPlaysTheFirstBlockWithoutFades)
{
    std::vector<std::vector<float>> firstBlocks;

    for (int run = 0; run < 2; ++run)
    {
        Engine offline;
        ASSERT_TRUE (offline.load (SmallDocument {}));
        offline.holder->liveHostValues.macro[0] = level;
        offline.prepare (48000.0, 512, 2, true);

        const auto out = offline.block();
        EXPECT_NEAR (out.getSample (0, 0), level, 1.0e-5f) << "no fade-in";
        EXPECT_NEAR (out.getSample (1, 511), level, 1.0e-5f);
        firstBlocks.emplace_back (out.getReadPointer (0), out.getReadPointer (0) + 512);

        // A change that needs a rebuild is taken over at the start of the next block, without a fade.
        offline.holder->dataModel->getOversampling().setValue (1);
        const auto after = offline.block();
        EXPECT_EQ (offline.holder->runtime->getLiveState().oversamplingFactor, 2);
        EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&offline] { return ! offline.holder->runtime->isLatencyReportPending(); }));
        EXPECT_EQ (offline.latencies, std::vector<int> { 47 });
        EXPECT_NEAR (after.getSample (0, 511), level, 1.0e-3f);
    }

    EXPECT_EQ (firstBlocks[0], firstBlocks[1]) << "the first offline block is deterministic";
}
} // namespace tarvex::test

namespace tarvex::test
{
// The latency goes to 47 and back to 0 before the message thread delivers either change: the host
// ends up told the engine's latency, whatever it heard in between.
TEST_F (RuntimeFixture, ALatencyChangedBackBeforeDeliveryIsNotLost)
{
    ASSERT_TRUE (engine.load (SmallDocument {}));
    engine.prepare (48000.0, 512, 2, true);

    // Offline blocks take each build over at once; they run on an audio thread of their own.
    auto blockOnAudioThread = [this] { std::thread ([this] { engine.block(); }).join(); };
    blockOnAudioThread();

    document().getOversampling().setValue (1);
    blockOnAudioThread();
    ASSERT_EQ (live().oversamplingFactor, 2);

    document().getOversampling().setValue (0);
    blockOnAudioThread();
    ASSERT_EQ (live().oversamplingFactor, 1);

    // A loaded machine may take longer than one short pump to deliver the report.
    EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([this] { return ! runtime().isLatencyReportPending(); }));
    quorvane::test::pumpMessages (20);
    EXPECT_EQ (runtime().getReportedLatency(), 0);
    EXPECT_FALSE (runtime().isLatencyReportPending());
    EXPECT_EQ (engine.latencies.empty() ? 0 : engine.latencies.back(), 0);
}
} // namespace tarvex::test

namespace tarvex::test
{
// An offline prepare on the message thread takes the first graph over before it returns; its
// latency reaches the host then, even though the builder thread had already posted it, so that a
// host reading the latency before it renders compensates the render the same way every time.
TEST_F (RuntimeFixture, AnOfflinePrepareOnTheMessageThreadDeliversTheFirstGraphsLatency)
{
    ASSERT_TRUE (engine.load (SmallDocument {}));
    document().getOversampling().setValue (1);
    engine.prepare (48000.0, 512, 2, true);

    EXPECT_EQ (engine.latencies, std::vector<int> { 47 });
    EXPECT_FALSE (runtime().isLatencyReportPending());

    // Nothing is delivered twice.
    quorvane::test::pumpMessages (20);
    engine.block();
    EXPECT_EQ (engine.latencies, std::vector<int> { 47 });
}
} // namespace tarvex::test

namespace tarvex::test
{
// Every graph taken over is reported on the message thread with the request it was built for, also
// one whose latency is the one reported before (its latency callback then stays silent); and a
// build that ends without a graph is reported with its request, the graph before it playing on.
TEST_F (RuntimeFixture, EveryTakeOverAndEveryBuildWithoutAGraphIsReported)
{
    std::vector<BuildReport> reports;
    bool onMessageThread = true;
    engine.holder->buildCallback = [&] (const BuildReport& report)
    {
        reports.push_back (report);
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    };
    const auto reported = [&reports] (auto&& what) { return quorvane::test::pumpMessagesUntil ([&] { return ! reports.empty() && what (reports.back()); }); };

    play();
    const auto first = runtime().getLastRequest();
    ASSERT_TRUE (reported ([first] (const BuildReport& r) { return r.playing.isBuiltFor (first); }));
    const auto latencyChanges = engine.latencies.size();

    // Manual compensation of no time: a new graph, with the latency the one before had.
    document().getLatencyCompensation().setValue (1);
    const auto request = runtime().getLastRequest();
    ASSERT_GT (request, first);
    ASSERT_TRUE (engine.renderUntil ([&] (const auto&) { return runtime().getGraphLatency().isBuiltFor (request); }));
    EXPECT_TRUE (reported ([request] (const BuildReport& r) { return r.playing.isBuiltFor (request); }));
    EXPECT_EQ (engine.latencies.size(), latencyChanges);

    // No graph is built below 44.1 kHz.
    engine.prepare (22050.0);
    const auto refused = runtime().getLastRequest();
    EXPECT_TRUE (reported ([refused] (const BuildReport& r) { return r.lastUnbuilt == refused; }));
    EXPECT_EQ (reports.back().playing.request, request);
    EXPECT_TRUE (onMessageThread);
}
} // namespace tarvex::test

namespace tarvex::test
{
// A build that ended without a graph is asked for again when asked to, once per failure, and by a
// prepare with unchanged settings; a build asked for, under way, or ended with a graph is not.
TEST_F (RuntimeFixture, ABuildThatEndedWithoutAGraphIsAskedForAgain)
{
    play();
    const auto built = runtime().getLastRequest();
    EXPECT_FALSE (runtime().requestFailedBuildAgain());
    EXPECT_EQ (runtime().getLastRequest(), built);

    // No graph is built below 44.1 kHz.
    const auto endsUnbuilt = [this] (std::uint32_t request)
    {
        return quorvane::test::waitUntil ([this, request] { return ! buildPending() && runtime().getBuildReport().lastUnbuilt == request; });
    };
    engine.prepare (22050.0);
    ASSERT_TRUE (endsUnbuilt (runtime().getLastRequest()));

    // Held before it starts: asked for once.
    engine.builder().holdBuildsForTests (true);
    const auto refused = runtime().getLastRequest();
    EXPECT_TRUE (runtime().requestFailedBuildAgain());
    const auto again = runtime().getLastRequest();
    EXPECT_EQ (again, refused + 1);
    EXPECT_FALSE (runtime().requestFailedBuildAgain());
    EXPECT_EQ (runtime().getLastRequest(), again);
    engine.builder().holdBuildsForTests (false);
    ASSERT_TRUE (endsUnbuilt (again));

    engine.prepare (22050.0);
    const auto prepared = runtime().getLastRequest();
    EXPECT_EQ (prepared, again + 1);
    ASSERT_TRUE (endsUnbuilt (prepared));

    engine.prepare (48000.0);
    ASSERT_TRUE (engine.renderUntil ([&] (const auto&) { return runtime().getGraphLatency().isBuiltFor (runtime().getLastRequest()); }));
    const auto last = runtime().getLastRequest();
    EXPECT_FALSE (runtime().requestFailedBuildAgain());
    engine.prepare (48000.0);
    EXPECT_EQ (runtime().getLastRequest(), last);
}
} // namespace tarvex::test
