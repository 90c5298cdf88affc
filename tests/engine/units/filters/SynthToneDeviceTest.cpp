/*
 * Tests the tone-stack filter runtime against its own design() coefficients. The Tone fixture sets
 * the low, mid and high controls and applies them with block(), and responseAt evaluates the
 * magnitude of the four-coefficient transfer function at a chosen frequency. The tests check the
 * first impulse samples, steady-sine gains including Nyquist, rejection of constant input, bypass
 * while the filter keeps running, and smoothed control changes.
 */
#include "FilterTestSignals.h"

#include "catalogue/filters/DataModelToneDevice.h"
#include "engine/units/dsp/DspTestSignals.h"
#include "units/filters/SynthToneDevice.h"

#include <gtest/gtest.h>

#include <complex>

namespace tarvex::test
{
namespace
{
struct Tone : RuntimeDevice<DataModelToneDevice>
{
    // All three controls default to 1, which is the setting that design (1.0, 1.0, 1.0, …)
    // describes in the tests below.
    Tone (float l = 1.0f, float m = 1.0f, float t = 1.0f) : RuntimeDevice (4080) { setControls (l, m, t); }

    void setControls (float l, float m, float t)
    {
        set (device.getLow().generic, l);
        set (device.getMid().generic, m);
        set (device.getHigh().generic, t);
        block();
    }
};

double decibels (double gain) { return 20.0 * std::log10 (gain); }

// |H| of the digital filter at a frequency.
double responseAt (const SynthToneDevice::Coefficients& c, double frequency, double rate)
{
    // z = e^(−jω), so `power` walks z^0 to z^3, and the loop forms H = Σ b_k z^−k divided by Σ a_k
    // z^−k over four coefficients each.
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
    std::complex<double> numerator, denominator, power = 1.0;
    for (int k = 0; k < 4; ++k)
    {
        numerator += c.b[k] * power;
        denominator += c.a[k] * power;
        power *= z;
    }
    return std::abs (numerator / denominator);
}
} // namespace

TEST (SynthToneDevice, ImpulseResponseStartsWithTheBilinearCoefficients)
{
    Tone tone;
    const auto c = SynthToneDevice::design (1.0, 1.0, 1.0, 48000.0);
    // The first impulse-response sample of a direct-form filter is b0 / a0.
    EXPECT_NEAR (c.b[0] / c.a[0], 0.9075844, 1.0e-7);

    EXPECT_NEAR (tone.sample ({ 1.0f, 1.0f }).left, 0.9075844f, 1.0e-6f);
    // The second sample shows that the recursion, not only b0, runs as designed.
    EXPECT_NEAR (tone.sample ({}).left, -0.1583312f, 1.0e-6f);
}

TEST (SynthToneDevice, SteadySineGainsMatchTheStack)
{
    struct Row
    {
        float l, m, t;
        double frequency, decibels;
    };

    // With all three controls at 0, a 1 kHz tone is cut by about 18.25 dB.
    const Row rows[] { { 1.0f, 1.0f, 1.0f, 100.0, -2.853 }, { 1.0f, 1.0f, 1.0f, 1000.0, -7.084 }, { 0.0f, 0.0f, 0.0f, 1000.0, -18.25 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.l) + " at " + juce::String (row.frequency));
        Tone tone (row.l, row.m, row.t);
        EXPECT_NEAR (decibels (steadySineGain (tone, row.frequency)), row.decibels, 0.005);
    }

    // At Nyquist the bilinear transform lands on the analogue gain at infinity, b3 / a3: 1 here.
    EXPECT_NEAR (responseAt (SynthToneDevice::design (1.0, 1.0, 1.0, 48000.0), 24000.0, 48000.0), 1.0, 1.0e-9);

    // The running filter stays there: no error builds up in its recursion.
    Tone tone;
    // Alternating ±0.5 is a tone at Nyquist; after 20000 samples for the transient, its magnitude
    // must stay at 0.5 within 1e-6 for the rest of the 96000 samples.
    for (int n = 0; n < 96000; ++n)
    {
        const float out = tone.sample ({ n % 2 == 0 ? 0.5f : -0.5f, 0.0f }).left;
        if (n > 20000)
        {
            ASSERT_NEAR (std::abs (out), 0.5f, 1.0e-6f) << n;
        }
    }
}

TEST (SynthToneDevice, ConstantInputSettlesToSilence)
{
    for (const float l : { 0.0f, 0.5f, 1.0f })
    {
        // The low and mid controls trade places across the three runs, and the high control stays
        // at 0.3; a constant input of ±0.8 must decay below 1e-4 after 48000 samples.
        Tone tone (l, 1.0f - l, 0.3f);
        Frame out;
        for (int n = 0; n < 48000; ++n)
            out = tone.sample ({ 0.8f, -0.8f });
        EXPECT_NEAR (out.left, 0.0f, 1.0e-4f) << l;
        EXPECT_NEAR (out.right, 0.0f, 1.0e-4f) << l;
    }
}

TEST (SynthToneDevice, OffGivesTheInputWhileTheFilterKeepsRunning)
{
    const auto input = noise (24000, 6);
    // `reference` stays on throughout, giving the filter output that `tone` should match once it
    // is switched back on.
    Tone tone, reference;

    for (size_t n = 0; n < 12000; ++n)
    {
        const float x = input[n];
        reference.sample ({ x, x });

        if (n == 100)
        {
            tone.set (tone.device.getOn(), false);
            tone.block();
        }

        const auto out = tone.sample ({ x, x });
        // By 6000 samples the switch-off fade has finished and the output equals the input
        // exactly.
        if (n > 6000)
        {
            ASSERT_EQ (out.left, x) << n;
        }
    }

    // Back on, it blends in a filter that has been running all along.
    tone.set (tone.device.getOn(), true);
    tone.block();
    for (size_t n = 12000; n < input.size(); ++n)
    {
        const float x = input[n];
        const auto expected = reference.sample ({ x, x });
        const auto out = tone.sample ({ x, x });
        // Agreement within 1e-6 after 18000 samples shows the filter state matched the reference's
        // while it was off.
        if (n > 18000)
        {
            ASSERT_NEAR (out.left, expected.left, 1.0e-6f) << n;
        }
    }
}

TEST (SynthToneDevice, ControlChangesActFromTheNextSampleThroughSmoothing)
{
    const auto input = noise (24000, 8);
    Tone moved, steady;

    for (size_t n = 0; n < 1000; ++n)
        EXPECT_EQ (moved.sample ({ input[n], input[n] }), steady.sample ({ input[n], input[n] }));

    moved.setControls (0.0f, 1.0f, 1.0f);
    // The sample straight after the change must already differ.
    EXPECT_NE (moved.sample ({ input[1000], input[1000] }), steady.sample ({ input[1000], input[1000] }));

    // Once the glide and the filter's memory of it have passed, it is a unit made with the new knob.
    Tone settled (0.0f, 1.0f, 1.0f);
    for (size_t n = 0; n < input.size(); ++n)
    {
        const auto expected = settled.sample ({ input[n], input[n] });
        // `moved` has already processed samples 0 to 1000, so it is fed only from 1001 onwards to
        // keep both units on the same input index.
        if (n > 1000)
        {
            const auto out = moved.sample ({ input[n], input[n] });
            if (n > 20000)
            {
                ASSERT_NEAR (out.left, expected.left, 1.0e-4f) << n;
            }
        }
    }
}
} // namespace tarvex::test
