// What the host is told of a restore's latency while the engine builds the restored settings on
// its builder thread and reports on the message thread: the settings' latency at the rate the
// plug-in runs at, held until their graph plays, or until their build ends without a graph, when
// the graph that plays on is told.

#include "ProcessorFixtures.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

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
} // namespace

// A restore whose build has an allocation refused on the builder thread: the graph from before the
// restore plays on, and once the engine's report of the build reaches the message thread, the host
// is told that graph's latency. The hold is over: the next graph's latency is told as it comes.
TEST (RestoredLatencyThreads, ARestoreWhoseBuildFailsIsToldTheGraphThatPlaysOn)
{
    QuorvaneAudioProcessor processor;
    restoreWithBuildsHeld (processor);
    auto& runtime = *processor.getEngineInstance()->runtime;
    auto& builder = runtime.getBuilder();
    const auto request = runtime.getLastRequest();
    {
        const test::FailingAllocations failing (linearPhaseBuildAllocationBytes);
        builder.holdBuildsForTests (false);
        ASSERT_TRUE (test::waitUntil ([&] { return runtime.getBuildReport().lastUnbuilt == request; }));
        EXPECT_GT (failing.failures(), 0);
    }
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.getLatencySamples() == 0; }));
    EXPECT_EQ (processor.getToldLatency(), 0);
    EXPECT_FALSE (runtime.getGraphLatency().isBuiltFor (request));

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
