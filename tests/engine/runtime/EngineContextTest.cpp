/*
 * Checks the engine context's shared per-rate state. It starts at zero, and setEngineRate derives
 * the inverse rates, five smoothing coefficients and the DC blocker coefficient, doing no work
 * when the rate is unchanged. The tests also cover how smoothing speeds map onto those slots, how
 * MIDI controller and pitch-wheel values are scaled, and whether the audition buffer can shrink
 * and grow within its reserved capacity without allocating.
 */
#include "runtime/EngineContext.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tarvex::test
{
TEST (EngineContext, StartsWithZeroRatesDefaultHostValuesAndAClearedAuditionBuffer)
{
    const EngineContext context;

    EXPECT_EQ (context.engineRate, 0.0);
    EXPECT_EQ (context.inverseEngineRate, 0.0);
    EXPECT_EQ (context.engineRateFloat, 0.0f);
    EXPECT_EQ (context.inverseEngineRateFloat, 0.0f);
    for (const auto coefficient : context.smoothingCoefficients)
        EXPECT_EQ (coefficient, 0.0f);
    EXPECT_EQ (context.dcBlockerCoefficient, 0.0f);
    EXPECT_EQ (context.transport, nullptr);
    EXPECT_EQ (context.pitchBend, 0.0f);
    for (const auto value : context.midiControllers)
        EXPECT_EQ (value, 0.0f);

    // The wet path at unity, the dry path silent.
    const auto& host = context.hostValues;
    for (const auto macro : host.macro)
        EXPECT_EQ (macro, 0.0f);
    // The off threshold sits below the on threshold.
    EXPECT_FLOAT_EQ (host.triggerOffThreshold, 0.4f);
    EXPECT_FLOAT_EQ (host.triggerOnThreshold, 0.6f);
    EXPECT_EQ (host.dryGain, 0.0f);
    EXPECT_EQ (host.wetGain, 1.0f);
    EXPECT_EQ (host.outputGain, 1.0f);

    EXPECT_EQ (context.auditionBuffer.getNumChannels(), 1);
    EXPECT_EQ (context.auditionBuffer.getNumSamples(), 4096);
    const auto* audition = context.auditionBuffer.getReadPointer (0);
    EXPECT_TRUE (std::all_of (audition, audition + 4096, [] (float x) { return x == 0.0f; }));
}

TEST (EngineContext, EngineRateSetsEveryDerivedFieldOnceOnly)
{
    EngineContext context;
    context.setEngineRate (48000.0);

    EXPECT_EQ (context.engineRate, 48000.0);
    EXPECT_EQ (context.inverseEngineRate, 1.0 / 48000.0);
    EXPECT_EQ (context.engineRateFloat, 48000.0f);
    EXPECT_EQ (context.inverseEngineRateFloat, static_cast<float> (1.0 / 48000.0));

    // Each coefficient is its slot's rate in Hz divided by the engine rate: slot 2 at 48 kHz is
    // 100 / 48000, about 0.00208.
    const double slotRates[] { 10.0, 33.075, 100.0, 256.0, 1102.5 };
    for (size_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ (context.smoothingCoefficients[slot], static_cast<float> (slotRates[slot] / 48000.0)) << slot;

    // The coefficient is exp of the negated constant over the rate, computed in double and then
    // narrowed: at 48 kHz that is about 0.99869.
    EXPECT_EQ (context.dcBlockerCoefficient, static_cast<float> (std::exp (-62.83185307179586 / 48000.0)));
    EXPECT_NEAR (context.dcBlockerCoefficient, 0.99869186f, 1.0e-7f);

    // The same rate again must not recompute anything: a marked field survives it.
    context.smoothingCoefficients[2] = -1.0f;
    context.setEngineRate (48000.0);
    EXPECT_EQ (context.smoothingCoefficients[2], -1.0f);

    // A different rate recomputes every slot and overwrites the marker: slot 2 becomes 100 /
    // 96000.
    context.setEngineRate (96000.0);
    EXPECT_EQ (context.smoothingCoefficients[2], static_cast<float> (100.0 / 96000.0));
}

TEST (EngineContext, RateThatIsNotPositiveLeavesTheCoefficientsAtZero)
{
    EngineContext context;
    context.setEngineRate (44100.0);
    // A negative rate resets engineRate to 0 and zeroes every derived value instead of keeping the
    // 44100 results.
    context.setEngineRate (-1.0);

    EXPECT_EQ (context.engineRate, 0.0);
    EXPECT_EQ (context.inverseEngineRateFloat, 0.0f);
    for (const auto coefficient : context.smoothingCoefficients)
        EXPECT_EQ (coefficient, 0.0f);
    EXPECT_EQ (context.dcBlockerCoefficient, 0.0f);
}

TEST (EngineContext, SpeedsReadTheirSlots)
{
    EngineContext context;
    context.setEngineRate (44100.0);

    // Speeds 1 to 4 run from the 256 Hz slot down to the 10 Hz slot. Speed 0 and any speed out of
    // range, here 7 and -1, fall back to the 1102.5 Hz slot. Multiplying by 44100 recovers the
    // slot's rate.
    const struct { int speed; float rate; } cases[] {
        { 1, 256.0f }, { 2, 100.0f }, { 3, 33.075f }, { 4, 10.0f }, { 0, 1102.5f }, { 7, 1102.5f }, { -1, 1102.5f }
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (*context.smoothingCoefficientForSpeed (c.speed) * 44100.0f, c.rate) << "speed " << c.speed;
}

TEST (EngineContext, MidiValuesAreNormalised)
{
    EngineContext context;

    // Controller values are divided by 127, so 64 gives 64 / 127, about 0.50394.
    const struct { int value; float expected; } controllers[] { { 0, 0.0f }, { 64, 0.50393701f }, { 127, 1.0f } };
    for (const auto& c : controllers)
    {
        context.setMidiController (7, c.value);
        EXPECT_FLOAT_EQ (context.midiControllers[7], c.expected);
    }

    // Controller numbers outside 0 to 127 are dropped, so controller 0 keeps its initial zero.
    context.setMidiController (128, 127); // no such controller: ignored
    context.setMidiController (-1, 127);
    EXPECT_EQ (context.midiControllers[0], 0.0f);

    // The wheel maps to value / 16383 - 0.5: 8192 gives 0.5000305 - 0.5, a small positive offset
    // rather than exactly zero.
    const struct { int value; float expected; } wheel[] { { 0, -0.5f }, { 8192, 0.0000305f }, { 16383, 0.5f } };
    for (const auto& w : wheel)
    {
        context.setPitchWheel (w.value);
        EXPECT_NEAR (context.pitchBend, w.expected, 1.0e-7f) << w.value;
    }
}

TEST (EngineContext, AuditionBlockIsSizedAndClearedWithoutAllocating)
{
    EngineContext context;
    context.reserveAuditionCapacity (8192);
    context.startAuditionBlock (8192);
    float* samples = context.auditionBuffer.getWritePointer (0);

    // A detector writes through a pointer it took earlier; the buffer itself never sees it.
    samples[10] = 0.75f;
    context.auditionBuffer.clear();
    // JUCE's clear() skips its work when the buffer is already marked clear. This write therefore
    // survives in a buffer that believes it is silent, and startAuditionBlock must zero the memory
    // itself.
    samples[20] = 0.5f;

    // From here on, every heap allocation on this thread is counted. Shrinking to 512 and growing
    // back to the reserved 8192 must reuse the existing memory.
    quorvane::test::AllocationCounter counter;
    context.startAuditionBlock (512);
    EXPECT_EQ (context.auditionBuffer.getNumSamples(), 512);
    EXPECT_EQ (context.auditionBuffer.getReadPointer (0)[10], 0.0f);
    EXPECT_EQ (context.auditionBuffer.getReadPointer (0)[20], 0.0f);
    context.startAuditionBlock (8192);
    EXPECT_EQ (context.auditionBuffer.getNumSamples(), 8192);
    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
