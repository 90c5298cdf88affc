/*
 * Checks the test-signal generators and the level meter. It checks each signal's peak and RMS at
 * its default and at a given frequency and level, and that block-wise generation through
 * TestSignalInput matches makeTestSignal sample for sample. It also checks that noise follows a
 * fixed juce::Random sequence, and that SignalFigures formats decibels and leaves non-finite
 * samples out of peak and RMS.
 */
#include "SignalFigures.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace quorvane::tools
{
TEST (TestSignals, LevelsFrequenciesAndDefaults)
{
    struct Case
    {
        TestSignal signal;
        SignalShape shape;
        float peakDecibels, rmsDecibels;
    };
    // The level sets the peak of sine, sweep and impulse but the RMS of noise. A sine's RMS is
    // 3.01 dB below its peak. Uniform noise peaks sqrt(3) (+4.77 dB) above its RMS: -12 gives
    // -7.23. One full-scale impulse in 24000 samples has an RMS of 1/sqrt(24000), which is -43.8
    // dB.
    const Case cases[] = {
        { TestSignal::sine, {}, -6.0f, -9.01f },
        { TestSignal::sine, { 100.0, -20.0 }, -20.0f, -23.01f },
        { TestSignal::noise, {}, -7.23f, -12.0f },
        { TestSignal::noise, { {}, -30.0 }, -25.23f, -30.0f },
        { TestSignal::impulse, {}, 0.0f, -43.8f },
        { TestSignal::impulse, { {}, -6.0 }, -6.0f, -49.8f },
        { TestSignal::sweep, {}, -6.0f, -9.01f },
        { TestSignal::sweep, { 1000.0, 0.0 }, 0.0f, -3.01f },
    };

    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.signal);
        // 24000 samples at 48 kHz is 0.5 s; the impulse rows depend on this length.
        const auto audio = makeTestSignal (c.signal, 2, 24000, rate, c.shape);
        const auto figures = measureSignal (audio);
        ASSERT_EQ (figures.peak.size(), (size_t) 2);
        EXPECT_EQ (figures.nonFiniteSamples, 0);
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (juce::Decibels::gainToDecibels (figures.peak[(size_t) channel]), c.peakDecibels, 0.3f);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (figures.rms[(size_t) channel]), c.rmsDecibels, 0.3f);
        }
    }

    // Noise differs between channels; a sine at 1 kHz crosses zero 2000 times a second.
    const auto noise = makeTestSignal (TestSignal::noise, 2, 100, rate);
    EXPECT_NE (noise.getSample (0, 10), noise.getSample (1, 10));

    const auto sine = makeTestSignal (TestSignal::sine, 1, 48000, rate);
    int crossings = 0;
    for (int i = 1; i < sine.getNumSamples(); ++i)
        crossings += (sine.getSample (0, i - 1) < 0.0f) != (sine.getSample (0, i) < 0.0f);
    EXPECT_NEAR (crossings, 2000, 2);

    EXPECT_FALSE (testSignalFromName ("pink").has_value());
    EXPECT_EQ (testSignalFromName ("sweep"), TestSignal::sweep);
}

// Block by block, every signal is sample for sample the one made at once; noise continues one
// generator through the channels, as it always has (channel 1 after all of channel 0's draws).
TEST (TestSignals, MadeInBlocksTheSameAsAtOnce)
{
    constexpr int length = 10007;
    for (const auto signal : { TestSignal::noise, TestSignal::sine, TestSignal::impulse, TestSignal::silence, TestSignal::sweep })
    {
        SCOPED_TRACE ((int) signal);
        // An odd length and a non-default shape, so no block boundary falls on a period or on the
        // end.
        const auto whole = makeTestSignal (signal, 2, length, 44100.0, { 3000.0, -3.0 });
        TestSignalInput input (signal, 2, length, 44100.0, { 3000.0, -3.0 });
        juce::AudioBuffer<float> blocks (2, length + 10);
        blocks.clear();
        int done = 0;
        // 1 + 511 + 4096 = 4608 samples, so the last request of 9999 runs past the end. read must
        // return only the 5399 left, which makes done equal the length.
        for (const int size : { 1, 511, 4096, 9999 })
            done += input.read (blocks, done, size);
        EXPECT_EQ (done, length);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (blocks.getSample (channel, i), whole.getSample (channel, i)) << channel << ", " << i;
    }

    // Rebuilds the expected noise from the same seed: channel 0's 1000 draws, then channel 1's,
    // each scaled to the peak of a uniform signal whose RMS is -12 dB.
    juce::Random random (0x5eed);
    const auto noise = makeTestSignal (TestSignal::noise, 2, 1000, 48000.0);
    const auto amplitude = juce::Decibels::decibelsToGain (-12.0f) * std::sqrt (3.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (noise.getSample (channel, i), amplitude * (2.0f * random.nextFloat() - 1.0f)) << channel << ", " << i;
}

TEST (SignalFigures, LevelsArePrintedInDecibelsWithTwoDecimalsAndSilenceAsMinusInfinity)
{
    EXPECT_EQ (decibelsText (0.0f), "-inf");
    EXPECT_EQ (decibelsText (1.0f), "0.00");
    EXPECT_EQ (decibelsText (0.5f), "-6.02");
    EXPECT_EQ (decibelsText (4.55592e-05f), "-86.83");
    // Several channels are joined with " / ", and the unit follows once.
    EXPECT_EQ (decibelsText (std::vector<float> { 0.25f, 0.0f }), "-12.04 / -inf dBFS");

    // Measured block by block, the same figures as at once.
    const auto sine = makeTestSignal (TestSignal::sine, 2, 1000, 48000.0);
    SignalMeter meter (2);
    // add takes a start and a count; 0..300 and then 300 more 700 cover all 1000 samples.
    meter.add (sine, 0, 300);
    meter.add (sine, 300, 700);
    const auto blocks = meter.figures(), whole = measureSignal (sine);
    // Exact equality: measuring in pieces must not change the results at all.
    EXPECT_EQ (blocks.peak, whole.peak);
    EXPECT_EQ (blocks.rms, whole.rms);
    EXPECT_FALSE (whole.isSilent());
    EXPECT_TRUE (measureSignal (makeTestSignal (TestSignal::silence, 1, 10, 48000.0)).isSilent());
}

TEST (SignalFigures, NonFiniteSamplesAreCountedAndLeftOutOfPeakAndRms)
{
    juce::AudioBuffer<float> audio (2, 4);
    audio.clear();
    audio.setSample (0, 0, 0.5f);
    audio.setSample (0, 1, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 2, -std::numeric_limits<float>::infinity());
    audio.setSample (1, 3, -0.25f);

    const auto figures = measureSignal (audio);
    EXPECT_EQ (figures.nonFiniteSamples, 2);
    // The NaN and -inf count as non-finite. The remaining peaks are 0.5 and 0.25, the magnitude of
    // -0.25.
    EXPECT_EQ (figures.peak, (std::vector<float> { 0.5f, 0.25f }));
    // The NaN still counts in the sample count: 0.5 squared is 0.25, divided over 4 samples gives
    // 0.0625, and its square root is 0.25.
    EXPECT_FLOAT_EQ (figures.rms[0], 0.25f);
    EXPECT_FLOAT_EQ (figures.overallPeak(), 0.5f);
    // The overall RMS pools all 8 sample slots: (0.25 + 0.0625) / 8.
    EXPECT_FLOAT_EQ (figures.overallRms(), std::sqrt ((0.25f + 0.0625f) / 8.0f));
}
} // namespace quorvane::tools
