/*
 * Tests the formant filter, built by type id 4050. It checks the static vowel table and the
 * Q-to-resonance mapping, and the measured sine gain at a formant for the talkbox (series) and
 * vowelize (parallel) characters. It checks that a character change leaves the unit matching a
 * fresh unit from the next block, and that switching off glides to the dry input. VowelFilter sets
 * Q and then the character, and setCharacter's block() commits both.
 */
#include "FilterTestSignals.h"

#include "catalogue/filters/DataModelFormantFilterDevice.h"
#include "engine/units/dsp/DspTestSignals.h"
#include "units/filters/SynthFormantFilterDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
using Character = DataModelFormantFilterDevice::Character;

struct VowelFilter : RuntimeDevice<DataModelFormantFilterDevice>
{
    VowelFilter (int character, float q) : RuntimeDevice (4050)
    {
        set (device.getQ().generic, q);
        setCharacter (character);
    }

    void setCharacter (int character)
    {
        set (device.getCharacter(), character);
        block();
    }

    SynthFormantFilterDevice& runtime() { return static_cast<SynthFormantFilterDevice&> (*unit); }
};
} // namespace

TEST (SynthFormantFilterDevice, VowelPositionsGlideThroughTheTable)
{
    using F = SynthFormantFilterDevice::Formants;
    // Positions 0 and 1 give the two end rows of the table.
    EXPECT_EQ (SynthFormantFilterDevice::formantsAt (0.0f), (F { 310.0f, 870.0f, 2250.0f }));
    EXPECT_EQ (SynthFormantFilterDevice::formantsAt (1.0f), (F { 280.0f, 2250.0f, 2890.0f }));
    // Position 0.5 is not the midpoint of the end rows: that would give a first formant of (310 +
    // 280) / 2 = 295 Hz, but the result is 700 Hz, a row of its own in the table.
    EXPECT_EQ (SynthFormantFilterDevice::formantsAt (0.5f), (F { 700.0f, 1380.0f, 2515.0f }));

    // Out of range and not a number stay on the table.
    EXPECT_EQ (SynthFormantFilterDevice::formantsAt (1.5f), SynthFormantFilterDevice::formantsAt (1.0f));
    EXPECT_EQ (SynthFormantFilterDevice::formantsAt (-0.5f), SynthFormantFilterDevice::formantsAt (0.0f));
    EXPECT_EQ (SynthFormantFilterDevice::formantsAt (std::nanf ("")), SynthFormantFilterDevice::formantsAt (0.0f));

    // Q 0 maps to resonance 2 and Q 1 to resonance 10.
    EXPECT_EQ (SynthFormantFilterDevice::resonanceForQ (0.0f), 2.0f);
    EXPECT_EQ (SynthFormantFilterDevice::resonanceForQ (1.0f), 10.0f);
}

TEST (SynthFormantFilterDevice, SeriesAndParallelGainsAtTheFormants)
{
    struct Row
    {
        int character;
        float q;
        double frequency, gain;
    };

    // The expected gains are checked to within 0.1% of their own size; in the rows, talkbox is
    // measured at 1380 Hz and vowelize at 700 Hz.
    const Row rows[] {
        { Character::talkbox, 0.0f, 1380.0, 1.8644 },
        { Character::talkbox, 1.0f, 1380.0, 10.506 },
        { Character::vowelize, 1.0f, 700.0, 9.945 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (DataModelFormantFilterDevice::characterToText (row.character) + " q " + juce::String (row.q));
        VowelFilter filter (row.character, row.q);
        // Only vowelize runs the formants in parallel.
        EXPECT_EQ (filter.runtime().isParallel(), row.character == Character::vowelize);
        EXPECT_NEAR (steadySineGain (filter, row.frequency), row.gain, 1.0e-3 * row.gain);
    }
}

TEST (SynthFormantFilterDevice, ACharacterChangeClearsEveryFilterAtTheNextBlock)
{
    const auto input = noise (3000, 12);

    // 1 - to gives the other character, which relies on the two characters having the values 0 and
    // 1.
    for (const int to : { (int) Character::vowelize, (int) Character::talkbox })
    {
        VowelFilter filter (1 - to, 0.7f);
        for (const float x : input)
            filter.sample ({ x, -x });

        filter.setCharacter (to);
        VowelFilter fresh (to, 0.7f);

        for (const float x : input)
            ASSERT_EQ (filter.sample ({ x, -x }), fresh.sample ({ x, -x })) << to;
    }
}

TEST (SynthFormantFilterDevice, SwitchingOffGlidesToTheInput)
{
    VowelFilter filter (Character::talkbox, 0.5f);
    const auto input = noise (6000, 2);
    for (const float x : input)
        filter.sample ({ x, x });

    filter.set (filter.device.getOn(), false);
    filter.block();

    // The wet amount leaves 1 with a time constant of 1 / 1102.5 s.
    const auto first = filter.sample ({ input[0], input[0] });
    // The first sample after switching off must still differ from the input, so the switch does
    // not jump straight to dry.
    EXPECT_NE (first.left, input[0]);

    for (size_t n = 1; n < input.size(); ++n)
    {
        const auto out = filter.sample ({ input[n], input[n] });
        if (n > 5000)
        {
            ASSERT_EQ (out.left, input[n]) << n;
        }
    }
}
} // namespace tarvex::test
