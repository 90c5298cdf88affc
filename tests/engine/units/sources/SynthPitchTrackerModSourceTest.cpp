/*
 * Tests for the pitch-tracker mod source. A fixture feeds stereo samples, runs the update command
 * every 64 samples and reads the modulation value. The checks cover where a steady tone lands in
 * the default two-octave range above C2, holding the last in-range pitch through silence and
 * through tones that are too high, the clarity output, the one-pole smoothing lag, the
 * display-history step, and finite output under noise at odd rates.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/sources/DataModelPitchTrackerModSource.h"
#include "units/sources/SynthPitchTrackerModSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvex::test
{
namespace
{
struct Tracker : RuntimeModSource<DataModelPitchTrackerModSource>
{
    // Runs one update at once, so the unit's parameters are in force before the first sample. Any
    // later set() needs another block() before it takes effect.
    explicit Tracker (double rate = 48000.0) : RuntimeUnit (500, rate) { block(); }

    SynthPitchTrackerModSource& runtime() { return static_cast<SynthPitchTrackerModSource&> (*unit); }

    // A sine on both channels for a time; returns the last output. Continues its own phase.
    float tone (double frequency, double seconds, float amplitude = 0.5f)
    {
        // For example, 0.3 s at 48 kHz rounds to 14400 samples.
        const auto n = std::lround (seconds * engineRate);
        for (long i = 0; i < n; ++i, ++sampleCount)
        {
            // The count persists across calls, so the 64-sample block boundaries stay aligned over
            // consecutive tone and silence calls, even one-sample ones.
            if (sampleCount % 64 == 0)
                block();

            // The phase comes from the cumulative sample count, so repeated calls at one frequency
            // continue the same waveform.
            const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) sampleCount / engineRate);
            sample ({ x, x });
        }
        return modulation();
    }

    float silence (double seconds) { return tone (0.0, seconds, 0.0f); }

    long sampleCount = 0;
};
} // namespace

TEST (SynthPitchTrackerModSource, SteadyTonesMapToTheirPlaceInTheDefaultTwoOctaves)
{
    // Bottom C2 = 65.406 Hz, 24 semitones up to C4.
    struct Case { double frequency; float expected; };

    // Worked positions: 220 Hz is 12·log2(220/65.406) ≈ 21 semitones, and 21/24 = 0.875. 130.81 Hz
    // is 12 semitones, giving 0.5. 100 Hz is ≈ 7.35 semitones, giving ≈ 0.306.
    for (const auto& c : { Case { 220.0, 0.875f }, Case { 130.81, 0.5f }, Case { 100.0, 0.30623f } })
    {
        Tracker tracker;
        EXPECT_NEAR (tracker.tone (c.frequency, 0.3), c.expected, 0.005f) << c.frequency;
    }
}

TEST (SynthPitchTrackerModSource, KeepsTheLastPitchInRangeThroughSilenceAndTonesAboveTheRange)
{
    Tracker fresh;
    EXPECT_EQ (fresh.modulation(), 0.0f);
    // 440 Hz is 36 semitones above C2, past the 24-semitone range, so a fresh tracker keeps its
    // initial 0.
    EXPECT_EQ (fresh.tone (440.0, 0.3), 0.0f); // above the range: never taken, the bottom stays

    Tracker tracker;
    tracker.tone (220.0, 0.3);
    EXPECT_NEAR (tracker.silence (0.5), 0.875f, 0.005f);
    EXPECT_NEAR (tracker.tone (440.0, 0.3), 0.875f, 0.005f);
}

TEST (SynthPitchTrackerModSource, ClarityOutputReadsNearOneForASine)
{
    Tracker tracker;
    // Mode 1 is the clarity output named by the test. The following block() applies it.
    tracker.set (tracker.document.getOutputMode(), 1);
    tracker.block();
    EXPECT_GT (tracker.tone (220.0, 0.3), 0.9f);
    EXPECT_LE (tracker.modulation(), 1.0f);
    // Unlike the pitch output, clarity does not hold through silence and drops to 0.
    EXPECT_EQ (tracker.silence (0.1), 0.0f);
}

TEST (SynthPitchTrackerModSource, SmoothingLagsWithATimeConstantOfTenMillisecondsPerUnit)
{
    EXPECT_EQ (SynthPitchTrackerModSource::smoothingCoefficient (0.0f, 48000.0), 1.0f);
    // Smoothing 0.5 gives a 5 ms time constant, or 240 samples at 48 kHz. So the coefficient is 1
    // − exp(−1/240) ≈ 0.004158.
    EXPECT_NEAR (SynthPitchTrackerModSource::smoothingCoefficient (0.5f, 48000.0), 0.004158f, 1.0e-6f);

    Tracker tracker;
    tracker.set (tracker.document.getSmoothing(), 0.5f);
    tracker.block();
    EXPECT_NEAR (tracker.runtime().getCoefficient(), 0.004158f, 1.0e-6f);

    // From 0.5 (130.81 Hz) towards 0.875 (220 Hz): between detections each step shrinks the
    // distance by 1 - coefficient, and ten time constants later the lag has arrived.
    tracker.set (tracker.document.getSmoothing(), 0.0f);
    // With the coefficient at 1, the starting value reaches 0.5 without lag.
    tracker.block();
    const float start = tracker.tone (130.81, 0.3);
    EXPECT_NEAR (start, 0.5f, 0.005f);
    tracker.set (tracker.document.getSmoothing(), 0.5f);
    tracker.block();

    std::vector<float> outputs;
    // One-sample tone calls record every output over 0.1 s.
    for (int i = 0; i < 4800; ++i)
        outputs.push_back (tracker.tone (220.0, 1.0 / 48000.0));

    const auto moved = std::find_if (outputs.begin(), outputs.end(), [start] (float y) { return std::abs (y - start) > 1.0e-4f; });
    ASSERT_TRUE (moved < outputs.end() - 2400);
    const auto k = (size_t) (moved - outputs.begin()) + 5;
    // For a one-pole lag, successive differences shrink by the factor 1 − coefficient. The +5
    // skips the first samples after the detection.
    EXPECT_NEAR ((outputs[k + 1] - outputs[k]) / (outputs[k] - outputs[k - 1]), 1.0f - 0.004158f, 5.0e-4f);
    // 2400 samples are 50 ms, ten 5 ms time constants, so only about exp(−10) of the gap remains.
    EXPECT_NEAR (outputs[k + 2400], 0.875f, 0.006f);
}

TEST (SynthPitchTrackerModSource, NarrowRangeAtTheTopOfTheNoteRange)
{
    // "basenote" 83 (B5, 987.77 Hz) and one semitone: 1000 Hz lies at 0.21 of the range.
    Tracker tracker;
    tracker.set (tracker.document.getBaseNote(), 83);
    tracker.set (tracker.document.getRangeSemitones(), 1);
    tracker.block();
    // 12·log2(1000/987.767) ≈ 0.213 semitones over a one-semitone range gives the expected
    // position.
    const float expected = (float) (12.0 * std::log2 (1000.0 / 987.767));
    EXPECT_NEAR (tracker.tone (1000.0, 0.3), expected, 0.02f);
}

TEST (SynthPitchTrackerModSource, HistoryTakesAValueEveryRoundedDisplayIntervalAndWraps)
{
    struct Case { double rate; int step; };

    // The step is 128 samples at 44.1 kHz scaled and rounded: 128·48000/44100 ≈ 139.3 gives 139,
    // and 128·96000/44100 ≈ 278.6 gives 279.
    for (const auto& c : { Case { 44100.0, 128 }, Case { 48000.0, 139 }, Case { 96000.0, 279 } })
    {
        Tracker tracker (c.rate);
        EXPECT_EQ (tracker.runtime().getDisplayStep(), c.step);
        EXPECT_EQ (tracker.runtime().getAnalysis().getWindowSize(), c.rate > 50000.0 ? 2048 : 1024);

        auto& history = tracker.document.pitchHistory;
        tracker.sample ({});
        // The very first sample writes, moving the index from 0 to 1. The next write waits a full
        // step.
        EXPECT_EQ (history.writeIndex.get(), 1);
        for (int i = 1; i < c.step; ++i)
            tracker.sample ({});
        EXPECT_EQ (history.writeIndex.get(), 1);
        tracker.sample ({});
        EXPECT_EQ (history.writeIndex.get(), 2);
    }

    Tracker tracker;
    tracker.tone (220.0, 0.3);
    auto& history = tracker.document.pitchHistory;
    // Putting the index on the last slot makes the one write within the next 139 samples land
    // there and wrap the index to 0.
    history.writeIndex = SourceDisplayHistory::size - 1;
    for (int i = 0; i < 139; ++i)
        tracker.sample ({});
    EXPECT_EQ (history.writeIndex.get(), 0);
    EXPECT_NEAR (history.buffer.getSample (0, SourceDisplayHistory::size - 1), 0.875f, 0.005f);
}

TEST (SynthPitchTrackerModSource, OddRatesAndFullScaleNoiseStayFiniteAndInRange)
{
    for (const double rate : { 44100.5, 64000.0, 192000.0 })
    {
        Tracker tracker (rate);
        juce::Random random (1);
        for (int i = 0; i < (int) rate / 4; ++i)
        {
            // Running an update before every sample makes blocks one sample long.
            tracker.block(); // block size 1
            const float x = random.nextFloat() * 2.0f - 1.0f;
            tracker.sample ({ x, -x * 0.5f });
            ASSERT_TRUE (tracker.modulation() >= 0.0f && tracker.modulation() <= 1.0f) << rate;
        }
        // After the noise, the tracker still locks onto 220 Hz at 0.875.
        EXPECT_NEAR (tracker.tone (220.0, 0.3), 0.875f, 0.01f) << rate;
    }
}
} // namespace tarvex::test
