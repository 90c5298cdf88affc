#include "engine/units/pitch/PitchTestSupport.h"

#include "catalogue/pitch/DataModelPitchShiftDevice.h"
#include "units/pitch/SynthPitchShiftDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct PitchShift : RuntimeDevice<DataModelPitchShiftDevice>
{
    explicit PitchShift (double rate = 48000.0, int algorithm = 0, int size = 1, float semitones = 0.0f) : RuntimeDevice (6015, rate)
    {
        set (device.getAlgorithm(), algorithm);
        set (device.getAnalysisSize(), size);
        set (device.getPitch().generic, semitones);
    }

    SynthPitchShiftDevice& shifter() { return dynamic_cast<SynthPitchShiftDevice&> (*unit); }
};

// The largest difference between the output and the input delayed by `delay`, from `from` on.
float worstDifference (const std::vector<float>& input, const std::vector<float>& out, int delay, size_t from)
{
    float worst = 0.0f;
    for (size_t n = from; n < out.size(); ++n)
        worst = std::max (worst, std::abs (out[n] - input[n - (size_t) delay]));
    return worst;
}

// A tone followed through stretches of 50 ms, each a whole number of cycles long: its lowest and
// highest amplitude, and how far its frequency lies from the nominal one (from the phase drift).
struct ToneTrack
{
    double lowest = 1.0e30, highest = 0.0, offset = 0.0;
};

ToneTrack trackTone (const std::vector<float>& signal, double frequency, double rate, size_t start)
{
    ToneTrack track;
    const auto stretch = (size_t) (0.05 * rate), step = stretch / 10;
    double previousPhase = 0.0, drift = 0.0;
    size_t first = 0, last = 0;
    for (size_t s = start; s + stretch <= signal.size(); s += step)
    {
        double re = 0.0, im = 0.0;
        for (size_t n = s; n < s + stretch; ++n)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequency * (double) n / rate;
            re += signal[n] * std::cos (phase);
            im -= signal[n] * std::sin (phase);
        }
        const double amplitude = 2.0 * std::sqrt (re * re + im * im) / (double) stretch;
        track.lowest = std::min (track.lowest, amplitude);
        track.highest = std::max (track.highest, amplitude);

        const double phase = std::atan2 (im, re);
        if (s == start)
            first = s;
        else
            drift += std::remainder (phase - previousPhase, juce::MathConstants<double>::twoPi);
        previousPhase = phase;
        last = s;
    }
    track.offset = drift / (juce::MathConstants<double>::twoPi * (double) (last - first) / rate);
    return track;
}
} // namespace

TEST (SynthPitchShiftDevice, BlockAndLatencyFollowRateAndAnalysisSize)
{
    struct Row
    {
        double rate;
        int size, block, latency;
    };

    // Where the block is longer than the chosen time (from just above 48 to 85.3 kHz), it is the
    // latency of both paths.
    for (const auto& row : { Row { 48000.0, 1, 2048, 2304 }, Row { 48000.0, 0, 1024, 1152 }, Row { 44100.0, 1, 2048, 2117 },
                             Row { 44100.0, 0, 1024, 1058 }, Row { 96000.0, 1, 4096, 4608 }, Row { 50000.0, 0, 2048, 2048 },
                             Row { 64000.0, 0, 2048, 2048 }, Row { 64000.0, 1, 4096, 4096 } })
    {
        SCOPED_TRACE (row.rate);
        SCOPED_TRACE (row.size);
        for (const int algorithm : { 0, 1 })
        {
            PitchShift shift (row.rate, algorithm, row.size, 5.0f);
            shift.set (shift.device.getDryWet().generic, 0.0f);
            const auto input = whiteNoise (6000);
            const auto out = render (shift, input);
            EXPECT_EQ (shift.shifter().getBlockSize(), row.block);
            EXPECT_EQ (shift.shifter().getLatencySamples(), row.latency);
            EXPECT_EQ (juce::roundToInt (shift.device.getLatencySamples (row.rate)), row.latency);

            // Dry only (once the wet amount has glided to 0): the input exactly c late.
            EXPECT_LT (worstDifference (input, out.left, row.latency, 4800), 1.0e-5f);
        }
    }
}

TEST (SynthPitchShiftDevice, GranularAtNoShiftIsTheInputExactlyTheLatencyLate)
{
    struct Row
    {
        double rate;
        int size, latency;
    };

    for (const auto& row : { Row { 48000.0, 0, 1152 }, Row { 48000.0, 1, 2304 }, Row { 64000.0, 0, 2048 }, Row { 64000.0, 1, 4096 } })
    {
        SCOPED_TRACE (row.rate);
        SCOPED_TRACE (row.size);
        for (const auto& input : { whiteNoise (24000, 5), sine (440.0, row.rate, 24000) })
        {
            PitchShift shift (row.rate, 0, row.size);
            const auto out = render (shift, input);
            const int c = row.latency;
            // Within the rounding of the correlation's lag 0.
            EXPECT_LT (worstDifference (input, out.left, c, (size_t) (3 * c)), 1.0e-4f);
            EXPECT_LT (worstDifference (input, out.right, c, (size_t) (3 * c)), 1.0e-4f);
        }
    }
}

TEST (SynthPitchShiftDevice, GranularOctavesKeepTheLevelAndLandInTune)
{
    struct Row
    {
        float semitones;
        int size;
        double to, centsWithin;
    };

    // Each join places the next grain within a fraction of a sample of the previous grain's read,
    // so the tone stays in tune to a fraction of a cent; the shorter grains join twice as often.
    for (const auto& row : { Row { 12.0f, 1, 880.0, 0.25 }, Row { -12.0f, 1, 220.0, 0.25 }, Row { 12.0f, 0, 880.0, 0.7 },
                             Row { -12.0f, 0, 220.0, 0.7 } })
    {
        SCOPED_TRACE (row.semitones);
        SCOPED_TRACE (row.size);
        PitchShift shift (48000.0, 0, row.size, row.semitones);
        const auto out = render (shift, sine (440.0, 48000.0, 96000)).left;

        const auto track = trackTone (out, row.to, 48000.0, 9600);
        EXPECT_NEAR (decibels (track.lowest / 0.5), 0.0, 0.2);
        EXPECT_NEAR (decibels (track.highest / 0.5), 0.0, 0.2);
        EXPECT_LT (std::abs (1200.0 * std::log2 ((row.to + track.offset) / row.to)), row.centsWithin);
        EXPECT_LT (windowedToneLevel (out, 440.0, 48000.0, 9600), 0.01);
    }
}

TEST (SynthPitchShiftDevice, SpectralOctavesMoveTheSine)
{
    for (const auto& [semitones, to] : { std::pair { 12.0f, 2000.0 }, std::pair { -12.0f, 500.0 } })
    {
        SCOPED_TRACE (semitones);
        PitchShift shift (48000.0, 1, 1, semitones);
        const auto out = render (shift, sine (1000.0, 48000.0, 48000)).left;

        const double level = windowedToneLevel (out, to, 48000.0, 9600);
        EXPECT_GT (level, 0.2);
        EXPECT_LT (windowedToneLevel (out, 1000.0, 48000.0, 9600), 0.05 * level);
    }
}

// The wet path lands exactly the latency late, as the dry path: a dry/wet mix does not comb.
TEST (SynthPitchShiftDevice, SpectralAtNoShiftKeepsTheLevelExactlyTheLatencyLate)
{
    PitchShift shift (48000.0, 1, 1);
    const auto input = sine (1000.0, 48000.0, 24000);
    const auto out = render (shift, input).left;

    EXPECT_NEAR (rms (out, 9600) / rms (input, 9600), 0.9986, 0.01);

    // An impulse comes out where the dry path puts it, at either analysis size, also where the
    // block is longer than the chosen time (64 kHz).
    for (const auto& [rate, size, c] : { std::tuple { 48000.0, 0, 1152 }, std::tuple { 48000.0, 1, 2304 }, std::tuple { 64000.0, 0, 2048 },
                                         std::tuple { 64000.0, 1, 4096 } })
    {
        SCOPED_TRACE (rate);
        SCOPED_TRACE (size);
        std::vector<float> impulse (12000, 0.0f);
        impulse[100] = 1.0f;
        PitchShift onImpulse (rate, 1, size);
        const auto impulseOut = render (onImpulse, impulse).left;
        const auto peak = std::max_element (impulseOut.begin(), impulseOut.end(),
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - impulseOut.begin(), 100 + c);
        EXPECT_GT (std::abs (*peak), 0.5f);
    }
}
} // namespace tarvex::test
