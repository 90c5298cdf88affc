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
    EXPECT_EQ (figures.peak, (std::vector<float> { 0.5f, 0.25f }));
    EXPECT_FLOAT_EQ (figures.rms[0], 0.25f);
    EXPECT_FLOAT_EQ (figures.overallPeak(), 0.5f);
    EXPECT_FLOAT_EQ (figures.overallRms(), std::sqrt ((0.25f + 0.0625f) / 8.0f));
}
} // namespace quorvane::tools
