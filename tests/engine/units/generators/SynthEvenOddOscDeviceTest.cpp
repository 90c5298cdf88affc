/*
 * Tests the oscillator device with type id 2020 by measuring the peaks of its output and the
 * single-bin Fourier amplitudes of its harmonics, while checking that both channels are always
 * equal. The cases cover a pure sine when colour is zero, saw-like or odd-only spectra at the two
 * ends of harmonics, silence at or above half the rate, and a phase that keeps running while the
 * device is off.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/generators/DataModelEvenOddOscDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace tarvex::test
{
namespace
{
struct SawSquare : RuntimeDevice<DataModelEvenOddOscDevice>
{
    explicit SawSquare (double rate = 48000.0) : RuntimeDevice (2020, rate) {}

    void setup (float hz, float colour, float harmonics)
    {
        set (device.getFrequency().frequency, hz);
        set (device.getColour().generic, colour);
        set (device.getHarmonics().generic, harmonics);
        // Applies all three settings in one update before any sample runs.
        block();
    }

    std::vector<float> run (int n)
    {
        std::vector<float> out ((size_t) n);
        for (auto& x : out)
        {
            const auto frame = sample ({});
            EXPECT_EQ (frame.left, frame.right);
            x = frame.left;
        }
        return out;
    }
};

float peak (const std::vector<float>& x, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// The amplitude of harmonic h of f over a whole number of periods at the end of x.
double harmonicAmplitude (const std::vector<float>& x, double f, int h, double rate, int periods)
{
    // Takes the last n = periods * rate / f samples, e.g. 20 * 48000 / 200 = 4800, so the window
    // spans whole periods and skips the start; x must hold at least n samples.
    const auto n = (size_t) std::lround (periods * rate / f);
    std::complex<double> sum;
    for (size_t i = x.size() - n; i < x.size(); ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * h * f * (double) i / rate);
    // Correlating with the complex exponential at h * f and scaling by 2 / n gives the peak
    // amplitude of that sinusoid.
    return 2.0 * std::abs (sum) / (double) n;
}
} // namespace

TEST (SynthEvenOddOscDevice, WithoutFeedbackItIsASineJustBelowHalfTheGain)
{
    const struct
    {
        float hz, amplitude;
    } cases[] { { 100.0f, 0.2482f }, { 440.0f, 0.2465f } };

    for (const auto& c : cases)
    {
        SawSquare osc;
        osc.setup (c.hz, 0.0f, 1.0f);
        const auto out = osc.run (48000);
        // Samples from 43200 on, the last tenth of the second, measure the settled level.
        EXPECT_NEAR (peak (out, 43200), c.amplitude, 1.0e-4f) << c.hz;
        EXPECT_NEAR (harmonicAmplitude (out, c.hz, 1, 48000.0, 20), c.amplitude, 1.0e-3) << c.hz;
        EXPECT_LT (harmonicAmplitude (out, c.hz, 2, 48000.0, 20), 1.0e-4) << c.hz;
    }
}

TEST (SynthEvenOddOscDevice, HarmonicsBlendFromSawLikeToOddOnly)
{
    const double f = 200.0;
    SawSquare saw, square;
    saw.setup ((float) f, 1.0f, 0.0f);
    square.setup ((float) f, 1.0f, 1.0f);
    const auto sawOut = saw.run (24000);
    const auto squareOut = square.run (24000);

    const auto ratio = [&] (const std::vector<float>& x, int h) { return harmonicAmplitude (x, f, h, 48000.0, 20) / harmonicAmplitude (x, f, 1, 48000.0, 20); };
    EXPECT_GT (ratio (sawOut, 2), 0.2);
    EXPECT_GT (ratio (squareOut, 3), 0.1);
    EXPECT_LT (ratio (squareOut, 2), 0.01);
    EXPECT_LT (peak (sawOut, 0), 0.5f);
    EXPECT_LT (peak (squareOut, 0), 0.5f);
}

TEST (SynthEvenOddOscDevice, HalfTheRateOrAboveIsSilent)
{
    // The frequency stops at 16 kHz, so only a rate below 32 kHz reaches half of it.
    for (const float hz : { 12000.0f, 16000.0f })
    {
        SawSquare osc (24000.0);
        osc.setup (hz, 1.0f, 0.5f);
        EXPECT_EQ (peak (osc.run (4800), 0), 0.0f) << hz;
    }
}

TEST (SynthEvenOddOscDevice, OffFadesWhileThePhaseRunsOn)
{
    SawSquare osc, reference;
    osc.setup (440.0f, 0.5f, 0.5f);
    reference.setup (440.0f, 0.5f, 0.5f);
    osc.run (1000);
    reference.run (1000);

    osc.set (osc.device.getOn(), false);
    // Within 480 samples of switching off, the output has faded below 0.001.
    EXPECT_LT (peak (osc.run (2400), 480), 1.0e-3f);
    reference.run (2400);

    osc.set (osc.device.getOn(), true);
    osc.run (2000);
    reference.run (2000);
    // After 2000 more samples with the device on again, the output matches a reference that never
    // stopped, so the phase kept advancing while the device was off.
    EXPECT_NEAR (osc.run (1)[0], reference.run (1)[0], 1.0e-5f);
}
} // namespace tarvex::test
