/*
 * These tests check StateVariableFilter. They check its default coefficients, measure the
 * steady-state complex gain of each output type at chosen frequencies, keep the per-slot states
 * apart, and require processMonoBandPass to equal two cascaded normalised band-pass slots whatever
 * type is set, without allocating. The coefficients g, h and R2, the states s1 and s2 per slot,
 * and type are public fields that the tests read and set directly.
 */
#include "units/dsp/StateVariableFilter.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace tarvex::test
{
namespace
{
constexpr double rate = 48000.0;

// Steady-state complex gain of the filter's current type at one frequency: run a sine long
// enough to settle, then correlate one second of output against the input phasor.
std::complex<double> responseAt (StateVariableFilter& filter, double frequency)
{
    // The filter is reset before each measurement, so no state carries over from the last
    // frequency or type.
    filter.reset();
    const int settle = 24000, measure = 48000;
    std::complex<double> sum;
    for (int i = 0; i < settle + measure; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / rate;
        const float y = filter.processSample (0, static_cast<float> (std::cos (phase)));
        if (i >= settle)
            sum += static_cast<double> (y) * std::polar (2.0, -phase);
    }
    return sum / static_cast<double> (measure);
}
} // namespace

TEST (StateVariableFilter, ConstructedCoefficientsAreThoseOf1kHzButterworthAt44k1)
{
    const StateVariableFilter filter;
    // The values agree with g = tan(π·1000/44100) ≈ 0.07136, R2 = √2 and h = 1/(1 + R2·g + g²) ≈
    // 0.9042.
    EXPECT_NEAR (filter.g, 0.071358681f, 1e-8f);
    EXPECT_NEAR (filter.h, 0.90415227f, 1e-6f);
    EXPECT_NEAR (filter.R2, 1.4142135f, 1e-6f);
    EXPECT_EQ (filter.s1.size(), 1u);
    EXPECT_EQ (filter.type, StateVariableFilter::lowPass);
}

TEST (StateVariableFilter, OutputTypesHaveTheirResponses)
{
    StateVariableFilter filter;
    filter.prepare (1, rate);
    // With resonance 2, the low-pass and band-pass cases expect a gain of 2 at the 1000 Hz cutoff.
    filter.setCutoffAndResonance (1000.0f, 2.0f);

    struct Case
    {
        int type;
        double frequency, expectedMagnitude;
    };

    const Case cases[] {
        { StateVariableFilter::lowPass, 10.0, 1.0 },
        { StateVariableFilter::lowPass, 1000.0, 2.0 },              // resonance Q at the cutoff
        { StateVariableFilter::lowPass, 20000.0, 0.003 },
        { StateVariableFilter::highPass, 10.0, 0.0 },
        { StateVariableFilter::highPass, 20000.0, 1.0 },
        { StateVariableFilter::normalisedBandPass, 1000.0, 1.0 },
        { StateVariableFilter::normalisedBandPass, 10.0, 0.005 },
        { StateVariableFilter::bandPass, 1000.0, 2.0 },             // Q x the normalised gain
        { StateVariableFilter::notch, 1000.0, 0.0 },
        { StateVariableFilter::notch, 100.0, 1.0 },
        { StateVariableFilter::allPass, 50.0, 1.0 },
        { StateVariableFilter::allPass, 1000.0, 1.0 },
        { StateVariableFilter::allPass, 15000.0, 1.0 },
        { 17, 10.0, 1.0 },                                          // unknown types low-pass
        { -1, 10.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        // type is a public int set directly, so values outside the named types can be tried too.
        filter.type = c.type;
        EXPECT_NEAR (std::abs (responseAt (filter, c.frequency)), c.expectedMagnitude, 0.01)
            << "type " << c.type << " at " << c.frequency << " Hz";
    }

    // The all-pass turns the phase by half a turn at the cutoff.
    filter.type = StateVariableFilter::allPass;
    // The magnitude of the phase is compared with π, so a turn of +π or -π both pass.
    EXPECT_NEAR (std::abs (std::arg (responseAt (filter, 1000.0))), juce::MathConstants<double>::pi, 0.01);
}

TEST (StateVariableFilter, SlotsKeepIndependentStates)
{
    StateVariableFilter filter;
    filter.prepare (2, rate);
    filter.setCutoffAndResonance (500.0f, 0.7f);

    // An impulse into slot 0 must change only that slot's state.
    filter.processSample (0, 1.0f);
    EXPECT_NE (filter.s1[0], 0.0f);
    EXPECT_EQ (filter.s1[1], 0.0f);

    // Slot 1 fed the same impulse later gives the same response as slot 0 did.
    StateVariableFilter reference;
    reference.prepare (1, rate);
    reference.setCutoffAndResonance (500.0f, 0.7f);
    // Slot 1 gets its first input only now. It must give exactly what a fresh one-slot filter
    // gives for the same impulse.
    EXPECT_EQ (filter.processSample (1, 1.0f), reference.processSample (0, 1.0f));

    filter.reset();
    EXPECT_EQ (filter.s1[0], 0.0f);
    EXPECT_EQ (filter.s2[0], 0.0f);
}

TEST (StateVariableFilter, MonoBandPassMatchesNormalisedBandPassWhateverTheType)
{
    StateVariableFilter filter, reference;
    for (auto* f : { &filter, &reference })
    {
        f->prepare (2, rate);
        f->setCutoffAndResonance (2000.0f, 3.0f);
    }
    // The filter's type is set to high-pass on purpose. processMonoBandPass must still match the
    // normalised band-pass reference.
    filter.type = StateVariableFilter::highPass;
    reference.type = StateVariableFilter::normalisedBandPass;

    juce::AudioBuffer<float> input (1, 256);
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample (0, i, std::sin (0.3f * (float) i) + ((i % 7) == 0 ? 0.5f : 0.0f));
    juce::AudioBuffer<float> buffer;
    buffer.makeCopyOf (input);

    juce::AudioBuffer<float> cleared (1, 256);
    cleared.clear();
    ASSERT_TRUE (cleared.hasBeenCleared());

    {
        const quorvane::test::AllocationCounter counter;
        filter.processMonoBandPass (buffer, 0);
        filter.processMonoBandPass (buffer, 1);
        // Processing a buffer flagged as cleared must leave it no longer flagged as cleared.
        filter.processMonoBandPass (cleared, 0);
        EXPECT_EQ (counter.allocations(), 0);
    }
    EXPECT_FALSE (cleared.hasBeenCleared());

    // The reference runs slot 0 and feeds its output into slot 1, as the calls on slots 0 and 1
    // did in place on buffer.
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float stage1 = reference.processSample (0, input.getSample (0, i));
        EXPECT_EQ (buffer.getSample (0, i), reference.processSample (1, stage1)) << i;
    }
}
} // namespace tarvex::test
