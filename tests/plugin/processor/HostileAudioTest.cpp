// What hosts really send: damaged samples, odd rates and block sizes, and calls in odd orders.

#include "ProcessorFixtures.h"

#include "processor/ParameterIds.h"
#include "support/AudioChecks.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <thread>

namespace quorvane
{
namespace
{
    namespace ids = ParameterIds;

    void configure (QuorvaneAudioProcessor& processor, int mode, int oversampling)
    {
        auto& internal = processor.getInternalParameters();
        test::setRaw (internal, ids::mode, (float) mode);
        test::setRaw (internal, ids::oversampling, (float) oversampling);
        for (const auto* push : { ids::band1Push, ids::band2Push, ids::band3Push })
            test::setRaw (processor.getHostParameters(), push, 0.6f);
        test::setRaw (processor.getHostParameters(), ids::clipper, 0.5f);
        test::setRaw (processor.getHostParameters(), ids::denoise, 0.5f);
    }

    void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    }

    using test::allFinite;

    // Runs the work on a thread of its own and waits for it within the hang guard. Work that never
    // returns (spinning in the processor) can be neither waited for nor left running beside the
    // processor's end: the test process ends there, the work named.
    template <typename Work>
    void returnsOrEnd (const char* what, Work&& work)
    {
        std::promise<void> returned;
        auto done = returned.get_future();
        std::thread worker ([&] { work(); returned.set_value(); });
        if (done.wait_for (std::chrono::milliseconds (test::hangGuardMs)) != std::future_status::ready)
        {
            std::fprintf (stderr, "%s had not returned after %d s: the test process ends here\n", what, test::hangGuardMs / 1000);
            std::fflush (stderr);
            std::_Exit (EXIT_FAILURE);
        }
        worker.join();
    }
} // namespace

class DamagedInput : public testing::TestWithParam<std::tuple<int, int>>
{
};

// A burst of damaged samples (one channel, mid-block) may spoil the output for a while, but once
// the input is sound again the output is finite within 100 ms: followers, filters, the
// oversampler and the limiter all recover.
TEST_P (DamagedInput, OutputIsFiniteAgainWithin100ms)
{
    const auto [mode, oversampling] = GetParam();
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int recoveryLimit = (int) (0.1 * sampleRate);

    QuorvaneAudioProcessor processor;
    configure (processor, mode, oversampling);
    test::prepareOffline (processor, sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (3);
    juce::MidiBuffer midi;
    fillNoise (buffer, random);
    ASSERT_TRUE (test::processUntilPlaying (processor, buffer));

    const float damage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 1.0e-40f };
    for (const auto value : damage)
    {
        SCOPED_TRACE ("damage " + juce::String (value));
        fillNoise (buffer, random);
        for (int i = 100; i < 164; ++i)
            buffer.setSample (1, i, value);
        processor.processBlock (buffer, midi);

        // Samples since the end of the block with the burst until the last non-finite output.
        int lastNonFinite = -1;
        for (int block = 0; block < 2 * recoveryLimit / blockSize; ++block)
        {
            fillNoise (buffer, random);
            processor.processBlock (buffer, midi);
            if (! allFinite (buffer))
                lastNonFinite = (block + 1) * blockSize;
        }
        EXPECT_LE (lastNonFinite, recoveryLimit);
        if (lastNonFinite > 0)
            std::cout << "[ recovery ] mode " << mode << ", oversampling " << oversampling << ", damage " << value
                      << ": " << lastNonFinite * 1000.0 / sampleRate << " ms\n";
    }
}

INSTANTIATE_TEST_SUITE_P (EveryModeAt1xAnd4x, DamagedInput, testing::Combine (testing::Range (0, 9), testing::Values (0, 2)));

TEST (HostileAudio, CallsInOddOrdersAreSurvived)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (5);

    {
        SCOPED_TRACE ("process and release before prepare");
        QuorvaneAudioProcessor processor;
        fillNoise (buffer, random);
        processor.processBlock (buffer, midi);
        processor.releaseResources();
        processor.releaseResources();
        EXPECT_TRUE (allFinite (buffer));
    }
    {
        SCOPED_TRACE ("prepare twice, then smaller and larger");
        QuorvaneAudioProcessor processor;
        test::prepareOffline (processor, 48000.0, 512);
        test::prepareOffline (processor, 48000.0, 512);
        fillNoise (buffer, random);
        ASSERT_TRUE (test::processUntilPlaying (processor, buffer));
        test::prepareOffline (processor, 96000.0, 64);
        juce::AudioBuffer<float> small (2, 64);
        fillNoise (small, random);
        EXPECT_TRUE (test::processUntilPlaying (processor, small));
        processor.releaseResources();
        test::prepareOffline (processor, 44100.0, 512);
        fillNoise (buffer, random);
        EXPECT_TRUE (test::processUntilPlaying (processor, buffer));
        EXPECT_TRUE (allFinite (buffer));
    }
    {
        SCOPED_TRACE ("destroyed while a build runs");
        // A little later each time, so that the destruction meets the builds at different stages.
        for (int mode = 0; mode < 9; ++mode)
        {
            QuorvaneAudioProcessor processor;
            processor.setNonRealtime (false);
            processor.prepareToPlay (48000.0, 512);
            configure (processor, mode, 2);
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (mode));
        }
    }
}

// A NaN rate, which no host should pass, handed to the processor anyway (by a format wrapper that
// lets it through): a prepare, offline or in real time, and a set-up return, and so does a sane
// prepare after them, at which the processor plays.
TEST (HostileAudio, ANanRateReturnsAndASaneOneThenPlays)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    for (const bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        QuorvaneAudioProcessor processor;
        processor.setNonRealtime (offline);
        returnsOrEnd ("prepareToPlay at NaN Hz", [&] { processor.prepareToPlay (nan, 512); });
        returnsOrEnd ("a set-up at NaN Hz", [&] { processor.rateSetUp (nan); });

        juce::AudioBuffer<float> buffer (2, 512);
        juce::Random random (3);
        fillNoise (buffer, random);
        test::prepareOffline (processor, 48000.0, 512);
        EXPECT_TRUE (test::processUntilPlaying (processor, buffer));
        EXPECT_TRUE (allFinite (buffer));
    }
}
} // namespace quorvane
