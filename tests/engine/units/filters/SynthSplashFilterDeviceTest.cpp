/*
 * Tests the splash filter runtime by wrapping the data-model device in a runtime fixture at a
 * chosen sample rate and driving it one sample at a time. The fixture's passesDelayed helper sends
 * seeded noise on the left and a half-scale inverted copy on the right, so a single check covers
 * both channels. The tests cover the rate-dependent transform size and delays, the crossfade when
 * the unit is off, and the mapping from frequency to surface point. They also cover the surface's
 * step timing, the hand-off of heights to a display copy, the per-bin gain interpolation, and
 * re-preparing at a new rate.
 */
#include "FilterTestSignals.h"

#include "catalogue/filters/DataModelSplashFilterDevice.h"
#include "engine/units/dsp/DspTestSignals.h"
#include "units/filters/SynthSplashFilterDevice.h"

#include <gtest/gtest.h>

#include <deque>

namespace tarvex::test
{
namespace
{
struct Splash : RuntimeDevice<DataModelSplashFilterDevice>
{
    // Calls block() once at construction, so a test that samples without touching any control
    // still runs after that call; tests that change controls call block() again themselves.
    explicit Splash (double rate = 48000.0) : RuntimeDevice (4060, rate) { block(); }

    // The getters used below, such as getFftSize and getDryDelay, exist only on the runtime type,
    // so the generic unit is cast to it; this relies on the unit built for this device being a
    // SynthSplashFilterDevice.
    SynthSplashFilterDevice& runtime() { return static_cast<SynthSplashFilterDevice&> (*unit); }

    // Whether the output is the input delayed by `delay` samples, after `from` samples.
    bool passesDelayed (int delay, int length, float tolerance, int from = 0)
    {
        // A fixed seed makes the input, and so any reported failing sample, repeatable.
        const auto input = noise ((size_t) length, 21);
        for (int n = 0; n < length; ++n)
        {
            // The right input is -0.5 times the left, so a correct right output is -0.5 times the
            // delayed left input; the check below adds 0.5 × expected to cancel it.
            const auto out = sample ({ input[(size_t) n], -0.5f * input[(size_t) n] });
            // Samples before the delay must be silent, which holds only if the delay line starts
            // cleared.
            const float expected = n >= delay ? input[(size_t) (n - delay)] : 0.0f;
            // Samples before `from` are ignored, so callers can skip a settling span, as the off
            // test does for its first 6000 samples.
            if (n >= from && (std::abs (out.left - expected) > tolerance || std::abs (out.right + 0.5f * expected) > tolerance))
            {
                // Only the first mismatch is reported; returning false also makes the caller's
                // EXPECT_TRUE fail.
                ADD_FAILURE() << "sample " << n << ": " << out << " instead of " << expected;
                return false;
            }
        }
        return true;
    }
};
} // namespace

// By 12 ms, or by the transform's length at the rates where that is longer (64 kHz), as reported.
TEST (SynthSplashFilterDevice, FlatSurfacePassesTheInputDelayedByTwelveMilliseconds)
{
    // Per rate: the expected transform size, the dry latency in samples, and the surface step
    // period in samples, which is 2 ms of the rate.
    struct Case
    {
        double rate;
        int fftSize, latency;
        float stepPeriod;
    };

    // At 48 kHz, 12 ms is 576 samples, which exceeds the 512-point transform, so the latency is
    // 576 and the wet delay is 576 − 512 = 64. At 64 kHz, 12 ms is only 768 samples, below the
    // 1024-point transform, so the latency becomes 1024 and the wet delay 0; the same applies at
    // 50 kHz, where 600 is less than 1024.
    for (const auto& c : { Case { 44100.0, 512, 529, 88.2f }, Case { 48000.0, 512, 576, 96.0f }, Case { 88200.0, 1024, 1058, 176.4f },
                           Case { 96000.0, 1024, 1152, 192.0f }, Case { 50000.0, 1024, 1024, 100.0f }, Case { 64000.0, 1024, 1024, 128.0f },
                           Case { 128000.0, 2048, 2048, 256.0f } })
    {
        SCOPED_TRACE (c.rate);
        Splash splash (c.rate);
        EXPECT_EQ (splash.runtime().getFftSize(), c.fftSize);
        EXPECT_EQ (splash.runtime().getDryDelay(), c.latency);
        // The wet delay plus the transform length must add up to the dry delay, so both paths line
        // up.
        EXPECT_EQ (splash.runtime().getWetDelay(), c.latency - c.fftSize);
        EXPECT_FLOAT_EQ (splash.runtime().getStepPeriod(), c.stepPeriod);
        EXPECT_FLOAT_EQ (splash.runtime().getBinWidth(), (float) (c.rate / c.fftSize));
        // The latency the data-model device reports must agree with the runtime's dry delay.
        EXPECT_EQ (juce::roundToInt (splash.device.getLatencySamples (c.rate)), c.latency);
        EXPECT_TRUE (splash.passesDelayed (c.latency, 4000, 1.0e-5f));
    }
}

TEST (SynthSplashFilterDevice, OffCrossfadesToTheSameDelayedInput)
{
    Splash splash;
    // An 18 dB gain would shape the wet path, so switching off must remove it while keeping the
    // same 576-sample delay.
    splash.set (splash.device.getGain().gain, 18.0f);
    splash.set (splash.device.getOn(), false);
    splash.block();

    // Dry only once the wet amount has glided away, however the surface rings.
    EXPECT_TRUE (splash.passesDelayed (576, 12000, 1.0e-6f, 6000));
}

TEST (SynthSplashFilterDevice, ExcitedPointFollowsTheFrequency)
{
    struct Row
    {
        float hz;
        int point;
    };

    // 10 Hz lies below the surface and clamps to point 0; 1 MHz lies above it and clamps to the
    // last point, 63.
    for (const auto& row : { Row { 20.0f, 5 }, Row { 1000.0f, 37 }, Row { 16000.0f, 60 }, Row { 10.0f, 0 }, Row { 1.0e6f, 63 } })
        EXPECT_EQ (SplashSurface::pointForFrequency (row.hz), row.point) << row.hz;
}

TEST (SynthSplashFilterDevice, FirstStepLeavesTheExcitedPointAndItsNeighboursInTheDisplayCopy)
{
    Splash splash;
    splash.set (splash.device.getFrequency().frequency, 1000.0f);
    splash.set (splash.device.getGain().gain, 12.0f);
    splash.block();
    // Resetting the state puts the first surface step on the very next sample, because step 0
    // falls on sample 0.
    splash.unit->resetState();

    splash.sample ({});
    ASSERT_TRUE (splash.device.surfaceReady);
    const auto firstStep = splash.device.surfaceHeights;
    // At 1 kHz the excited point is 37, as in the table above; its two neighbours receive equal,
    // much smaller heights.
    EXPECT_NEAR (firstStep[37], 11.0888f, 1.0e-4f);
    EXPECT_NEAR (firstStep[36], 0.4476f, 1.0e-4f);
    EXPECT_NEAR (firstStep[38], 0.4476f, 1.0e-4f);
    EXPECT_EQ (splash.runtime().getSurface().height, firstStep);

    // Later steps leave the copy alone until the display has taken it.
    for (int n = 0; n < 300; ++n)
        splash.sample ({});
    EXPECT_EQ (splash.device.surfaceHeights, firstStep);
    EXPECT_NE (splash.runtime().getSurface().height, firstStep);

    std::array<float, 64> taken {};
    // takeSurface copies the pending heights into `taken` and returns true because a copy was
    // ready.
    ASSERT_TRUE (splash.device.takeSurface (taken));
    EXPECT_EQ (taken, firstStep);
    // 96 samples is one step period at 48 kHz, so at least one more step runs and may publish the
    // current heights again.
    for (int n = 0; n < 96; ++n)
        splash.sample ({});
    EXPECT_TRUE (splash.device.surfaceReady);
    EXPECT_EQ (splash.device.surfaceHeights, splash.runtime().getSurface().height);
}

TEST (SynthSplashFilterDevice, SurfaceStepsEveryTwoMillisecondsCarryingTheFraction)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        Splash splash (rate);
        splash.set (splash.device.getGain().gain, 12.0f);
        // Steps are detected only by a change in the heights, so the test relies on each step
        // changing them under these settings.
        splash.set (splash.device.getDamping(), 0.0f);
        splash.block();
        splash.unit->resetState();

        // Step k falls on the first sample at or after k x period.
        const double period = rate * 0.002;
        std::vector<int> expected, steps;
        for (int k = 0; k < 30; ++k)
            expected.push_back ((int) std::ceil (k * period - 1.0e-9));

        auto before = splash.runtime().getSurface().height;
        // Runs up to and including the sample of the last expected step.
        for (int n = 0; n <= expected.back(); ++n)
        {
            splash.sample ({});
            const auto& now = splash.runtime().getSurface().height;
            if (now != before)
                steps.push_back (n);
            before = now;
        }

        EXPECT_EQ (steps, expected);
    }
}

TEST (SynthSplashFilterDevice, BinGainsFollowTheInterpolatedSurface)
{
    // Heights rise by 0.5 dB per point, from −12 dB at point 0 to 19.5 dB at point 63.
    SplashSurface::Points heights {};
    for (int j = 0; j < SplashSurface::count; ++j)
        heights[(size_t) j] = 0.5f * (float) j - 12.0f;

    // The frequency at surface position p.
    const auto frequencyAt = [] (double p) { return (float) std::pow (10.0, p / 63.0 * SplashSurface::logRange + 1.0); };

    // 0 Hz lies below the surface and gets unity gain.
    EXPECT_EQ (SynthSplashFilterDevice::gainAt (heights, 0.0f), 1.0f) << "DC";
    // Point 20 has a height of 0.5 × 20 − 12 = −2 dB.
    EXPECT_NEAR (SynthSplashFilterDevice::gainAt (heights, frequencyAt (20.0)), std::pow (10.0, -2.0 / 20.0), 1.0e-4);
    // Halfway between −2 dB and −1.5 dB gives −1.75 dB, so interpolation is linear in decibels
    // over position.
    EXPECT_NEAR (SynthSplashFilterDevice::gainAt (heights, frequencyAt (20.5)), std::pow (10.0, -1.75 / 20.0), 1.0e-4);
    // Halfway from the last point's 19.5 dB to the flat 0 dB beyond it gives 9.75 dB.
    EXPECT_NEAR (SynthSplashFilterDevice::gainAt (heights, frequencyAt (63.5)), std::pow (10.0, 0.5 * 19.5 / 20.0), 1.0e-3)
        << "between the last point and the flat 0 dB beyond it";
    EXPECT_EQ (SynthSplashFilterDevice::gainAt (heights, frequencyAt (64.01)), 1.0f);
    EXPECT_EQ (SynthSplashFilterDevice::gainAt (heights, 24920.0f), 1.0f) << "the surface ends just below 24.92 kHz";

    // With both neighbours at −150 dB, the interpolated height falls below the −100 dB floor and
    // the gain becomes exactly 0.
    heights[20] = -150.0f;
    heights[21] = -150.0f;
    EXPECT_EQ (SynthSplashFilterDevice::gainAt (heights, frequencyAt (20.5)), 0.0f) << "at -100 dB and below";
}

TEST (SynthSplashFilterDevice, ARaisedSurfaceBoostsItsBand)
{
    Splash splash;
    splash.set (splash.device.getFrequency().frequency, 1000.0f);
    splash.set (splash.device.getGain().gain, 12.0f);
    splash.block();

    // The pinned point sits at 919 Hz; 1 kHz reads between it and its lower neighbour.
    const double boost = steadySineGain (splash, 1000.0, 48000, 9600);
    // A 12 dB boost is about 3.98 times, so the window from 1.5 to 4.0 accepts the partial boost
    // read between two points.
    EXPECT_GT (boost, 1.5);
    EXPECT_LT (boost, 4.0);
    EXPECT_NEAR (steadySineGain (splash, 12000.0, 4800, 9600), 1.0, 0.02) << "far from the excitation";
}

TEST (SynthSplashFilterDevice, ChangingBetween44100And48000KeepsTheSizeAndMovesEverythingElse)
{
    Splash splash;
    // The surface's address is kept to show that re-preparing reuses the same surface object.
    const auto* const surface = &splash.runtime().getSurface();
    splash.unit->prepare (44100.0);
    // The fixture's context is moved to the new rate as well, so device-side queries agree with
    // the runtime.
    splash.context.setEngineRate (44100.0);

    // 512 holds at both 44.1 kHz and 48 kHz; only the period, the bin width and the delays change.
    EXPECT_EQ (splash.runtime().getFftSize(), 512);
    EXPECT_FLOAT_EQ (splash.runtime().getStepPeriod(), 88.2f);
    EXPECT_FLOAT_EQ (splash.runtime().getBinWidth(), 44100.0f / 512.0f);
    EXPECT_EQ (splash.runtime().getDryDelay(), 529);
    // 529 − 512 = 17, which is 12 ms at 44.1 kHz minus the transform length.
    EXPECT_EQ (splash.runtime().getWetDelay(), 17);
    EXPECT_EQ (&splash.runtime().getSurface(), surface);
    EXPECT_TRUE (splash.passesDelayed (529, 3000, 1.0e-5f));

    splash.unit->prepare (48000.0);
    EXPECT_EQ (splash.runtime().getDryDelay(), 576);
    // Preparing again at 48 kHz restores 576 − 512 = 64.
    EXPECT_EQ (splash.runtime().getWetDelay(), 64);
    EXPECT_TRUE (splash.passesDelayed (576, 3000, 1.0e-5f));
}
} // namespace tarvex::test
