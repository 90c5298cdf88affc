// The built module under hosts that break the VST3 rules or pass absurd values, as hosts do: set-ups
// it cannot be prepared at, set-ups while active, and blocks longer than the host set up. Each call returns at once, and
// nothing is written past a buffer (the sanitizer build runs these tests); the plug-in plays on.

#include "DirectVst3Host.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <numeric>

namespace quorvane::render
{
namespace
{
    namespace Vst = Steinberg::Vst;

    constexpr double sampleRate = 48000.0;

    Vst::ProcessSetup setupOf (double rate, Steinberg::int32 maxSamplesPerBlock, Steinberg::int32 mode = Vst::kRealtime)
    {
        return { mode, Vst::kSample32, maxSamplesPerBlock, rate };
    }

    // A stereo signal the same in every run.
    std::vector<float> noise (size_t samples)
    {
        juce::Random random (7);
        std::vector<float> signal (2 * samples);
        for (auto& x : signal)
            x = 0.5f * random.nextFloat() - 0.25f;
        return signal;
    }

    // One block of the signal, from the frame at, through an active instance in the given process
    // mode; its output appended to output, interleaved as the signal. Whether the block was taken.
    bool playBlock (DirectVst3Host& host, int index, const std::vector<float>& signal, size_t at, int length,
                    Steinberg::int32 mode, std::vector<float>& output)
    {
        test::Vst3StereoBlock block (mode, length);
        for (int i = 0; i < length; ++i)
            for (size_t c = 0; c < 2; ++c)
                block.in[c][(size_t) i] = signal[2 * (at + (size_t) i) + c];
        const auto taken = host.call ("process", [&] { return host.audioProcessor (index).process (block.data); }) == Steinberg::kResultOk;
        for (int i = 0; i < length; ++i)
            for (size_t c = 0; c < 2; ++c)
                output.push_back (block.out[c][(size_t) i]);
        return taken;
    }

    // The signal through an active instance in blocks of the given lengths, one after another, as
    // its audio thread sends them offline; the output, interleaved as the signal. Nothing when a
    // block was not taken.
    std::optional<std::vector<float>> playInBlocks (DirectVst3Host& host, int index, const std::vector<float>& signal, const std::vector<int>& lengths)
    {
        auto& processor = host.audioProcessor (index);
        std::vector<float> output;
        size_t at = 0;
        bool taken = host.call ("setProcessing", [&] { return processor.setProcessing (true); }) == Steinberg::kResultOk;
        for (const auto length : lengths)
        {
            taken = playBlock (host, index, signal, at, length, Vst::kOffline, output) && taken;
            at += (size_t) length;
        }
        host.call ("setProcessing", [&] { return processor.setProcessing (false); });
        return taken ? std::optional (output) : std::nullopt;
    }
} // namespace

// setupProcessing with a rate that is not a positive finite number, or with blocks of fewer than
// one sample, returns at once and is refused with nothing changed, whether the plug-in is fresh or
// has played; once set up sanely, it plays.
TEST (RuleBreakingVst3Host, AnAbsurdSetUpIsRefusedAtOnceAndASaneOneThenPlays)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        double rate;
        Steinberg::int32 maxSamplesPerBlock;
    } absurd[] = { { nan, 512 }, { infinity, 512 }, { -infinity, 512 }, { 0.0, 512 }, { -sampleRate, 512 },
                   { sampleRate, 0 }, { sampleRate, -1 } };

    for (const bool hasPlayed : { false, true })
    {
        SCOPED_TRACE (hasPlayed ? "after playing" : "fresh");
        DirectVst3Host host;
        ASSERT_TRUE (host.isLoaded()) << host.error;
        if (hasPlayed)
        {
            ASSERT_TRUE (host.setupProcessing (Vst::kRealtime, 44100.0, 256));
            ASSERT_TRUE (host.setActive (true));
            EXPECT_TRUE (host.play (8));
            ASSERT_TRUE (host.setActive (false));
        }

        const auto latency = host.latency();
        for (const auto& setup : absurd)
        {
            SCOPED_TRACE (juce::String (setup.rate) + " Hz, blocks of " + juce::String (setup.maxSamplesPerBlock));
            EXPECT_EQ (host.setUp (setupOf (setup.rate, setup.maxSamplesPerBlock)), Steinberg::kResultFalse);
            EXPECT_EQ (host.latency(), latency);
        }

        EXPECT_TRUE (host.setupProcessing (Vst::kRealtime, sampleRate, 512));
        EXPECT_TRUE (host.setActive (true));
        EXPECT_TRUE (host.play (8));
        EXPECT_TRUE (host.setActive (false));
        for (const auto& fault : host.faults())
            ADD_FAILURE() << fault;
    }
}

// Blocks longer than the host set up (twice as long, and lengths that do not divide by it) play as
// the same blocks would sent in pieces of the size set up, sample for sample; nothing is written
// past the buffers the wrapper sized at the set-up, and a set-up and an activation afterwards play.
TEST (RuleBreakingVst3Host, BlocksLongerThanSetUpPlayAsIfSentInPiecesOfTheSizeSetUp)
{
    constexpr int setUpBlock = 256;
    const std::vector<int> sent { 2 * setUpBlock, 700, setUpBlock, 1, 2 * setUpBlock + 1 };

    std::vector<int> longBlocks, pieces;
    for (int round = 0; round < 12; ++round)
    {
        for (const auto length : sent)
        {
            longBlocks.push_back (length);
            for (int left = length; left > 0; left -= setUpBlock)
                pieces.push_back (std::min (left, setUpBlock));
        }
    }
    const auto signal = noise ((size_t) std::accumulate (sent.begin(), sent.end(), 0) * 12);

    // Two instances alike, offline (so that both play the same): three bands with linear phase and
    // 2x oversampling, whose output depends on every sample before.
    DirectVst3Host host ({}, 2);
    ASSERT_TRUE (host.isLoaded()) << host.error;
    const auto state = [] { return stateOf (R"(<Quorvane version="2" lts="0"><Internal><PARAM id="poperation" value="2"/>
                                              <PARAM id="plinp" value="1"/><PARAM id="povs" value="1"/></Internal></Quorvane>)"); };
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (host.restoreState (*state(), i));
        ASSERT_TRUE (host.setupProcessing (Vst::kOffline, sampleRate, setUpBlock, i));
        ASSERT_TRUE (host.setActive (true, i));
    }

    const auto inPieces = playInBlocks (host, 0, signal, pieces);
    const auto whole = playInBlocks (host, 1, signal, longBlocks);
    ASSERT_TRUE (inPieces.has_value());
    ASSERT_TRUE (whole.has_value());
    EXPECT_TRUE (*whole == *inPieces);
    EXPECT_GT (std::count_if (whole->begin(), whole->end(), [] (float x) { return x != 0.0f; }), 0) << "nothing played";

    // Cut into pieces, a block costs the audio thread no allocation.
    test::Vst3StereoBlock block (Vst::kOffline, 2 * setUpBlock + 1);
    std::int64_t allocations = 0;
    for (int b = 0; b < 16; ++b)
    {
        host.call ("process", [&]
        {
            const test::AllocationCounter counter;
            const auto answer = host.audioProcessor (1).process (block.data);
            allocations += counter.allocations();
            return answer;
        });
    }
    EXPECT_EQ (allocations, 0);

    EXPECT_TRUE (host.setActive (false, 1));
    EXPECT_TRUE (host.setupProcessing (Vst::kRealtime, sampleRate, 512, 1));
    EXPECT_TRUE (host.setActive (true, 1));
    EXPECT_TRUE (host.play (4, 1));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (host.setActive (false, i));
    for (const auto& fault : host.faults())
        ADD_FAILURE() << fault;
}
// A set-up made while active (against the rules; some hosts set up offline before a bounce while
// they play in real time) changes nothing under the blocks still playing, whatever it asks for:
// another process mode, rate or block size. Played in real time, the output goes on without the
// silence a reset would leave (as long as the latency); played offline, the blocks sound exactly as
// those of a like instance that was not set up again. The set-up is taken at the deactivation, and
// one made then plays.
TEST (RuleBreakingVst3Host, ASetUpWhileActiveLeavesTheBlocksPlayingAsTheyWere)
{
    constexpr int blockSize = 512, blocks = 32, setUpAtBlock = 8;
    const auto linearPhase = []
    {
        return stateOf (R"(<Quorvane version="2" lts="0"><Internal><PARAM id="poperation" value="1"/>
                           <PARAM id="plinp" value="1"/></Internal></Quorvane>)");
    };
    const auto endPlaying = [] (DirectVst3Host& host, int index)
    {
        host.call ("setProcessing", [&] { return host.audioProcessor (index).setProcessing (false); });
        EXPECT_TRUE (host.setActive (false, index));
        EXPECT_TRUE (host.setupProcessing (Vst::kRealtime, sampleRate, 256, index));
        EXPECT_TRUE (host.setActive (true, index));
        EXPECT_TRUE (host.play (4, index));
        EXPECT_TRUE (host.setActive (false, index));
    };

    {
        SCOPED_TRACE ("offline set up while playing in real time");
        DirectVst3Host host;
        ASSERT_TRUE (host.isLoaded()) << host.error;
        EXPECT_TRUE (host.restoreState (*linearPhase()));
        ASSERT_TRUE (host.setupProcessing (Vst::kRealtime, sampleRate, blockSize));
        ASSERT_TRUE (host.setActive (true));
        host.call ("setProcessing", [&] { return host.audioProcessor().setProcessing (true); });

        // In real time the graph is taken over when its build is done: played until it sounds.
        const auto signal = noise ((size_t) blockSize);
        const auto sounds = [] (const std::vector<float>& block) { return std::any_of (block.begin(), block.end(), [] (float x) { return x != 0.0f; }); };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (test::hangGuardMs);
        for (std::vector<float> block; ! sounds (block) && std::chrono::steady_clock::now() < deadline;)
        {
            block.clear();
            ASSERT_TRUE (playBlock (host, 0, signal, 0, blockSize, Vst::kRealtime, block));
        }

        EXPECT_EQ (host.setUp (setupOf (sampleRate, blockSize, Vst::kOffline)), Steinberg::kResultOk);
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float> block;
            EXPECT_TRUE (playBlock (host, 0, signal, 0, blockSize, Vst::kRealtime, block));
            EXPECT_TRUE (sounds (block)) << "silent block " << b << " after the set-up";
        }
        endPlaying (host, 0);
        for (const auto& fault : host.faults())
            ADD_FAILURE() << fault;
    }

    const struct
    {
        const char* what;
        Vst::ProcessSetup setup;
    } whileActive[] = {
        { "real time", setupOf (sampleRate, blockSize, Vst::kRealtime) },
        { "prefetch", setupOf (sampleRate, blockSize, Vst::kPrefetch) },
        { "another rate", setupOf (96000.0, blockSize, Vst::kOffline) },
        { "shorter blocks", setupOf (sampleRate, 64, Vst::kOffline) },
    };
    const auto signal = noise ((size_t) (blocks * blockSize));

    for (const auto& [what, setup] : whileActive)
    {
        SCOPED_TRACE (juce::String (what) + " set up while playing offline");
        // Two like instances, so that both play the same: two bands with linear phase, whose output
        // depends on every sample before, and whose reset would be heard for as long as its latency.
        DirectVst3Host host ({}, 2);
        ASSERT_TRUE (host.isLoaded()) << host.error;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE (host.restoreState (*linearPhase(), i));
            ASSERT_TRUE (host.setupProcessing (Vst::kOffline, sampleRate, blockSize, i));
            ASSERT_TRUE (host.setActive (true, i));
            host.call ("setProcessing", [&] { return host.audioProcessor (i).setProcessing (true); });
        }

        std::vector<float> undisturbed, setUpAgain;
        bool taken = true;
        for (int b = 0; b < blocks; ++b)
        {
            if (b == setUpAtBlock)
            {
                EXPECT_EQ (host.setUp (setup, 1), Steinberg::kResultOk);
            }
            const auto at = (size_t) (b * blockSize);
            taken = playBlock (host, 0, signal, at, blockSize, Vst::kOffline, undisturbed) && taken;
            taken = playBlock (host, 1, signal, at, blockSize, Vst::kOffline, setUpAgain) && taken;
        }
        EXPECT_TRUE (taken);
        EXPECT_TRUE (setUpAgain == undisturbed);
        EXPECT_GT (std::count_if (undisturbed.end() - blockSize, undisturbed.end(), [] (float x) { return x != 0.0f; }), 0) << "nothing played";

        for (int i = 0; i < 2; ++i)
            endPlaying (host, i);
        for (const auto& fault : host.faults())
            ADD_FAILURE() << fault;
    }
}
} // namespace quorvane::render
