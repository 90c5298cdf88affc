/*
 * Checks a spectral warp device that moves frequencies by a user curve. The Warp fixture reaches
 * the processing unit for its transform size and latency, and setCurve replaces the curve with a
 * ramp that is flat after x1. The partials helper builds a four-sine test signal. Tests cover
 * identity processing, an octave-up curve and the switched-off path. Identity must give the input
 * scaled by the mid/side round trip and delayed exactly by the latency, across rates where that
 * latency is a fixed time or the transform length.
 */
#include "engine/units/pitch/PitchTestSupport.h"

#include "catalogue/pitch/DataModelSpectralWarpDevice.h"
#include "units/pitch/SynthSpectralWarpDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct Warp : RuntimeDevice<DataModelSpectralWarpDevice>
{
    explicit Warp (double rate = 48000.0) : RuntimeDevice (9510, rate) {}

    SynthSpectralWarpDevice& warp() { return dynamic_cast<SynthSpectralWarpDevice&> (*unit); }

    // A curve through (0, y0) and (x1, 1), flat after it.
    void setCurve (float y0, float x1)
    {
        UserCurveData data;
        data.points.clearQuick();
        data.points.add ({ 0.0f, y0, 0.0f });
        data.points.add ({ x1, 1.0f, 0.0f });
        data.points.add ({ 1.0f, 1.0f, 0.0f });
        device.getCurve().setPoints (data);
        // The new points only take effect once they are committed.
        device.getCurve().commitValueChanges();
    }
};

// A few partials well inside the band, far enough from DC that the removed bin 0 holds nothing
// of them.
std::vector<float> partials (int numSamples, double rate = 48000.0)
{
    std::vector<float> signal ((size_t) numSamples, 0.0f);
    for (const double frequency : { 437.0, 1234.5, 5021.0, 12000.0 })
    {
        // Four partials at 0.15 each keep the sum's peak at or below 0.6.
        const auto partial = sine (frequency, rate, numSamples, 0.15f);
        for (size_t n = 0; n < signal.size(); ++n)
            signal[n] += partial[n];
    }
    return signal;
}
} // namespace

TEST (SynthSpectralWarpDevice, NoMovementGivesTheInputScaledByTheMidSideRoundTripAndDelayed)
{
    // The mid/side encode and decode together scale by 2 × midSideScale², which the residual below
    // must allow for.
    const double gain = 2.0 * SynthSpectralWarpDevice::midSideScale * SynthSpectralWarpDevice::midSideScale;
    EXPECT_NEAR (gain, 1.00237, 1.0e-5);

    struct Row
    {
        double rate;
        int fftSize, latency;
    };

    // From just above 48 to 85.3 kHz and from 96 to 170.7 kHz the transform is longer than 24 ms,
    // and both paths take its length instead.
    for (const auto& row : { Row { 48000.0, 1024, 1152 }, Row { 44100.0, 1024, 1058 }, Row { 96000.0, 2048, 2304 },
                             Row { 50000.0, 2048, 2048 }, Row { 64000.0, 2048, 2048 }, Row { 128000.0, 4096, 4096 },
                             Row { 176400.0, 4096, 4234 } })
    {
        // "amount" 0, or the default identity curve at full amount.
        for (const bool amountZero : { true, false })
        {
            SCOPED_TRACE (row.rate);
            SCOPED_TRACE (amountZero);
            Warp warp (row.rate);
            if (amountZero)
                warp.set (warp.device.getAmount().generic, 0.0f);
            EXPECT_EQ (warp.warp().getFftSize(), row.fftSize);
            EXPECT_EQ (warp.warp().getLatencySamples(), row.latency);
            EXPECT_EQ (juce::roundToInt (warp.device.getLatencySamples (row.rate)), row.latency);

            const auto input = partials ((int) (0.5 * row.rate), row.rate);
            const auto out = render (warp, input);

            std::vector<float> residual, reference;
            // Skips the first 0.1 s of output.
            for (auto n = (size_t) (0.1 * row.rate); n < input.size(); ++n)
            {
                residual.push_back (out.left[n] - (float) gain * input[n - (size_t) row.latency]);
                reference.push_back (input[n - (size_t) row.latency]);
                ASSERT_EQ (out.left[n], out.right[n]) << "a mono input stays mono at " << n;
            }
            // The residual must lie 80 dB under the delayed input.
            EXPECT_LT (decibels (rms (residual) / rms (reference)), -80.0);
        }
    }
}

TEST (SynthSpectralWarpDevice, AnOctaveUpCurveDoublesFrequencies)
{
    for (const double frequency : { 1000.0, 300.0 })
    {
        SCOPED_TRACE (frequency);
        Warp warp;
        warp.setCurve (0.090037f, 0.909963f);
        const auto out = render (warp, sine (frequency, 48000.0, 48000)).left;

        const double up = windowedToneLevel (out, 2.0 * frequency, 48000.0, 9600);
        EXPECT_GT (up, 0.2);
        // The original frequency must fall below 5% of the doubled one, at both 1000 and 300 Hz.
        EXPECT_LT (windowedToneLevel (out, frequency, 48000.0, 9600), 0.05 * up);
    }
}

TEST (SynthSpectralWarpDevice, OffCrossfadesToTheDelayedInput)
{
    Warp warp;
    warp.setCurve (0.090037f, 0.909963f);
    // Switched off, the warped sound must give way to the input delayed by the latency, and from
    // 4800 samples on the crossfade must be over.
    warp.set (warp.device.getOn(), false);
    const auto input = whiteNoise (9600);
    // The 1152 in the check below is the 48 kHz latency from the earlier table.
    const auto out = render (warp, input);
    for (size_t n = 4800; n < input.size(); ++n)
        ASSERT_NEAR (out.left[n], input[n - 1152], 1.0e-5f) << n;
}
} // namespace tarvex::test
