/*
 * Tests a sine generator through the runtime-device fixture, one left-channel sample at a time.
 * The tests check three things: the phase restarts at zero on reset, phase wrap holds at the top
 * frequency, and switching off fades the output while the oscillator keeps running.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/generators/DataModelTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
struct Sine : RuntimeDevice<DataModelTestDevice>
{
    // Calling block() here lets next() be called straight away; tests that change a setting call
    // block() again after set().
    explicit Sine (double rate = 48000.0) : RuntimeDevice (2000, rate) { block(); }

    float next() { return sample ({}).left; }
};
} // namespace

TEST (SynthTestDevice, StartsAtPhaseZeroAfterEveryReset)
{
    Sine sine;
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ (sine.next(), 0.0f);
        const auto second = sine.sample ({});
        EXPECT_NEAR (second.left, 0.0288503f, 1.0e-7f); // 0.501187 sin(2 pi 440 / 48000)
        EXPECT_EQ (second.right, second.left);

        for (int i = 0; i < 500; ++i)
            sine.next();
        // The phase has advanced 502 samples by now, so the second round's zero start shows the
        // reset, not construction.
        runCommand (*sine.unit, CommandIndex::resetState);
    }
}

TEST (SynthTestDevice, TopFrequencyAtTheLowestRateWrapsWithOneSubtraction)
{
    // 16 kHz at 44.1 kHz: 2.2796 rad per sample, under one turn.
    Sine sine (44100.0);
    sine.set (sine.device.getFrequency().frequency, 16000.0f);
    sine.block();

    const double step = 2.0 * juce::MathConstants<double>::pi * 16000.0 / 44100.0;
    EXPECT_NEAR (step, 2.2796, 1.0e-4);
    for (int n = 0; n < 200; ++n)
        EXPECT_NEAR (sine.next(), 0.501187 * std::sin (std::fmod (n * step, 2.0 * juce::MathConstants<double>::pi)), 1.0e-4) << n;

    // A phase kept in range keeps its precision: a second holds 16000 periods, 32000 sign changes.
    int signChanges = 0;
    float previous = sine.next();
    for (int n = 0; n < 44100; ++n)
    {
        const float out = sine.next();
        // Exact zeros count as non-negative.
        signChanges += (out < 0.0f) != (previous < 0.0f) ? 1 : 0;
        previous = out;
    }
    EXPECT_NEAR (signChanges, 32000, 2);
}

TEST (SynthTestDevice, OffFadesWithinAboutAMillisecondAndOnContinuesTheWave)
{
    Sine sine, reference;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (sine.next(), reference.next());

    sine.set (sine.device.getOn(), false);
    float peakAfterOneMs = 0.0f, peakAfterTenMs = 0.0f;
    for (int i = 0; i < 960; ++i)
    {
        const float out = sine.next();
        const float ref = reference.next();
        EXPECT_LE (std::abs (out), std::abs (ref) + 1.0e-7f);
        // At 48 kHz, 48 samples are 1 ms and 480 are 10 ms.
        if (i >= 48)
            peakAfterOneMs = std::max (peakAfterOneMs, std::abs (out));
        if (i >= 480)
            peakAfterTenMs = std::max (peakAfterTenMs, std::abs (out));
    }
    EXPECT_LT (peakAfterOneMs, 0.5f * 0.501187f);
    EXPECT_LT (peakAfterTenMs, 1.0e-4f);

    sine.set (sine.device.getOn(), true);
    // Both units have run the same sample count, so they agree only if the phase advanced while
    // off.
    for (int i = 0; i < 2000; ++i)
    {
        sine.next();
        reference.next();
    }
    EXPECT_NEAR (sine.next(), reference.next(), 1.0e-6f) << "the oscillator ran on while silent";
}
} // namespace tarvex::test
