/*
 * Checks the runtime mod targets against their documents. Each process adds the modulation sum,
 * scaled by the target's range, to the committed base value, clamps the result, and clears the
 * sum. Publish copies the value shown back into the document's display value. Frequency targets
 * work in octaves and can follow the voice's note. Rate and duration targets interpolate between
 * two ends and can follow the transport tempo, but only when an update call runs while a note or
 * transport is set.
 */
#include "datamodel/DataModelDecibelGainModTarget.h"
#include "datamodel/DataModelExpGainModTarget.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelLinearGainModTarget.h"
#include "datamodel/DataModelTimeRangeModTarget.h"
#include "runtime/EngineContext.h"
#include "runtime/SynthUnitBase.h"
#include "runtime/VoiceContext.h"
#include "units/modtargets/SynthDecibelGainModTarget.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/modtargets/SynthTimeRangeModTarget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
    // Each target below maps a NaN sum to the bottom of its range.
    const float notANumber = std::nanf ("");

    // One process with the given modulation sum.
    template <typename Target>
    float processWith (Target& target, float sum)
    {
        // Sets the sum, runs one process, checks that process cleared the sum, and returns the
        // resulting value.
        target.modulationSum = sum;
        target.process();
        EXPECT_EQ (target.modulationSum, 0.0f);
        return target.value;
    }
} // namespace

TEST (RuntimeModTargets, LinearTargetsMoveOverTheirRangeAndClamp)
{
    SynthUnitBase unit;
    DataModelGenericModTarget document ("amount", 30.0f, 0.0f, 100.0f, 0.1f);
    SynthGenericModTarget target (unit, document);

    // Base 30 plus 0.5 of the 100-wide range is 80; 30 + 100 clamps to 100 and 30 - 100 clamps to
    // 0.
    EXPECT_FLOAT_EQ (processWith (target, 0.5f), 80.0f);
    EXPECT_FLOAT_EQ (processWith (target, 1.0f), 100.0f);
    EXPECT_FLOAT_EQ (processWith (target, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ (processWith (target, notANumber), 0.0f);

    // The base is the committed document value, read at every process.
    document.generic.committedValue = 50.0f;
    EXPECT_FLOAT_EQ (processWith (target, 0.0f), 50.0f);
    target.publish();
    EXPECT_FLOAT_EQ (document.displayValue, 50.0f);

    // Linear gain and exp gain follow the same law over 0..1.
    DataModelLinearGainModTarget gainDocument ("gain", 0.25f);
    SynthLinearGainModTarget gain (unit, gainDocument);
    // 0.25 + 0.5 over a range of 1 gives 0.75.
    EXPECT_FLOAT_EQ (processWith (gain, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ (processWith (gain, notANumber), 0.0f);

    DataModelExpGainModTarget expDocument ("expgain");
    SynthExpGainModTarget exp (unit, expDocument);
    // With this document's default base, -0.25 gives 0.75 and +2 clamps to 1.
    EXPECT_FLOAT_EQ (processWith (exp, -0.25f), 0.75f);
    EXPECT_FLOAT_EQ (processWith (exp, 2.0f), 1.0f);
}

TEST (RuntimeModTargets, GenericTargetRangeIsTheAbsoluteWidthEvenWhenReversed)
{
    SynthUnitBase unit;
    DataModelGenericModTarget document ("odd", 5.0f, 10.0f, 0.0f, 0.1f);
    SynthGenericModTarget target (unit, document);

    // The range is |0 - 10|, not 0 - 10.
    EXPECT_FLOAT_EQ (target.range, 10.0f);
    // Base 5 plus 0.1 of a 10-wide range, then clamped to the (empty) min..max: the minimum.
    EXPECT_FLOAT_EQ (processWith (target, 0.1f), 10.0f);
}

TEST (RuntimeModTargets, TargetsRegisterAtTheirDocumentIndex)
{
    SynthUnitBase unit;
    DataModelLinearGainModTarget document ("gain", 1.0f);
    // Index 3 makes the unit grow its target list to four slots, leaving the unused ones null.
    document.setOwner (nullptr, 3);
    SynthLinearGainModTarget target (unit, document);

    ASSERT_EQ (unit.modTargets.size(), 4u);
    EXPECT_EQ (unit.modTargets[3], &target);
    EXPECT_EQ (unit.modTargets[0], nullptr);
}

TEST (RuntimeModTargets, DecibelTargetGivesTheGainAsAFactor)
{
    SynthUnitBase unit;
    DataModelDecibelGainModTarget document ("gain", -60.0f, -60.0f, 12.0f);
    SynthDecibelGainModTarget target (unit, document);

    // The range is 72 dB (-60..12); -0.5 x 72 takes -60 to -96, which clamps to -60, a factor of
    // 10^(-60/20) = 0.001.
    EXPECT_FLOAT_EQ (processWith (target, -0.5f), -60.0f);
    EXPECT_NEAR (target.gain, 0.001f, 1.0e-7f);

    document.gain.committedValue = 0.0f;
    // 6/72 of the range is +6 dB over a base of 0, a factor of 10^(6/20) ≈ 1.99526.
    EXPECT_FLOAT_EQ (processWith (target, 6.0f / 72.0f), 6.0f);
    EXPECT_NEAR (target.gain, 1.99526f, 1.0e-4f);

    EXPECT_FLOAT_EQ (processWith (target, notANumber), -60.0f);
    target.publish();
    EXPECT_FLOAT_EQ (document.displayValue, -60.0f);

    // At -100 dB and below the factor is exactly 0.
    DataModelDecibelGainModTarget deep ("gain", -100.0f, -120.0f, 0.0f);
    SynthDecibelGainModTarget deepTarget (unit, deep);
    // -100 - 120 clamps to -120; the factor is 0 both there and at the -100 base.
    EXPECT_FLOAT_EQ (processWith (deepTarget, -1.0f), -120.0f);
    EXPECT_EQ (deepTarget.gain, 0.0f);
    EXPECT_FLOAT_EQ (processWith (deepTarget, 0.0f), -100.0f);
    EXPECT_EQ (deepTarget.gain, 0.0f);
}

TEST (RuntimeModTargets, FrequencyTargetMovesInOctaves)
{
    SynthUnitBase unit;
    DataModelFrequencyModTarget document ("freq", 1000.0f, 20.0f, 20000.0f);
    SynthFrequencyModTarget target (unit, document);

    // The octave range is log2 (20000 / 20), about 9.97 octaves between the minimum and maximum.
    EXPECT_FLOAT_EQ (target.octaveRange, std::log2 (1000.0f));
    EXPECT_FLOAT_EQ (target.keyFrequency, 1000.0f);

    target.update();
    // 0.1 of the octave range is a factor of 1000^0.1 ≈ 1.995 above 1000 Hz; ±1 would reach 10^6
    // or 1 Hz, and these clamp to 20000 and 20.
    EXPECT_NEAR (processWith (target, 0.1f), 1995.26f, 0.01f);
    EXPECT_FLOAT_EQ (processWith (target, 1.0f), 20000.0f);
    EXPECT_FLOAT_EQ (processWith (target, -1.0f), 20.0f);
    EXPECT_FLOAT_EQ (processWith (target, notANumber), 20.0f);

    EXPECT_FLOAT_EQ (processWith (target, 0.0f), 1000.0f);
    target.publish();
    EXPECT_FLOAT_EQ (document.displayValue, 1000.0f);
}

TEST (RuntimeModTargets, FrequencyTargetFollowsTheKeyWhenTracking)
{
    SynthUnitBase unit;
    EngineContext context;
    VoiceContext voice;
    DataModelFrequencyModTarget document ("freq", 1000.0f, 20.0f, 20000.0f);
    SynthFrequencyModTarget target (unit, document);
    unit.bind (context, &voice, 0);

    // Key tracking on, with the base 12 semitones above the played note.
    document.keyTrack.committedValue = true;
    document.keyTrackOffset.committedValue = 12.0f;

    // Without a note being dispatched the key stays as it was.
    target.updateKey();
    EXPECT_FLOAT_EQ (target.keyFrequency, 1000.0f);

    // A4 at 440 Hz plus 12 semitones gives a base of 880 Hz.
    const NoteValues a4 { 69, 1.0f, 440.0 };
    voice.currentNote = &a4;
    target.updateKey();
    voice.currentNote = nullptr;

    EXPECT_FLOAT_EQ (target.base, 880.0f);
    target.update();
    // While tracking, update sets an 8-octave active range, so a sum of 0.125 is one octave: 880
    // to 1760 Hz.
    EXPECT_FLOAT_EQ (target.activeRange, 8.0f);
    EXPECT_FLOAT_EQ (processWith (target, 0.0f), 880.0f);
    EXPECT_FLOAT_EQ (processWith (target, 0.125f), 1760.0f);

    // The display shows the modulated offset in semitones.
    processWith (target, 0.05f);
    target.publish();
    // 0.05 of 8 octaves is 0.4 octaves, that is 4.8 semitones, so the display reads 12 + 4.8 =
    // 16.8.
    EXPECT_FLOAT_EQ (document.displayValue, 12.0f + 96.0f * 0.05f);

    // A target of a shared unit has no voice: key events leave it alone.
    SynthUnitBase sharedUnit;
    // Bound with a null voice, this target ignores updateKey and keeps 1000 Hz.
    SynthFrequencyModTarget sharedTarget (sharedUnit, document);
    sharedUnit.bind (context, nullptr, 0);
    sharedTarget.updateKey();
    EXPECT_FLOAT_EQ (sharedTarget.keyFrequency, 1000.0f);
}

TEST (RuntimeModTargets, RateAndDurationTargetsInterpolateBetweenTheirEnds)
{
    SynthUnitBase unit;
    DataModelRateModTarget rateDocument ("rate");
    SynthRateModTarget rate (unit, rateDocument);
    DataModelDurationModTarget durationDocument ("dur");
    SynthDurationModTarget duration (unit, durationDocument);

    // A new rate target starts at 120 bpm with both ends at 1.
    EXPECT_EQ (rate.bpm, 120.0);
    EXPECT_EQ (rate.first, 1.0f);
    EXPECT_EQ (rate.second, 1.0f);

    rateDocument.position.committedValue = 0.5f;
    rate.update();
    // Position 0.5 lies halfway between the values 1 and 10, giving 5.5; 0.75 gives 7.75, 3.5
    // clamps to 10, and NaN falls to position 0 and value 1.
    EXPECT_FLOAT_EQ (processWith (rate, 0.0f), 5.5f);
    EXPECT_FLOAT_EQ (processWith (rate, 0.25f), 1.0f + 9.0f * 0.75f);
    EXPECT_FLOAT_EQ (processWith (rate, 3.0f), 10.0f);
    EXPECT_FLOAT_EQ (processWith (rate, notANumber), 1.0f);
    EXPECT_EQ (rate.position, 0.0f);
    rate.publish();
    EXPECT_EQ (rateDocument.displayValue, 0.0f);

    duration.update();
    EXPECT_FLOAT_EQ (processWith (duration, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (processWith (duration, notANumber), 0.0f);
}

TEST (RuntimeModTargets, TempoSyncedEndsFollowTheTransportAtTheNextTempoEvent)
{
    SynthUnitBase unit;
    EngineContext context;
    DataModelRateModTarget document ("rate");
    SynthRateModTarget target (unit, document);
    unit.bind (context, nullptr, 0);

    // Only the upper end is tempo-synced, and position 1 makes the value exactly that end's rate.
    document.to.getTempoSync().committedValue = true;
    document.position.committedValue = 1.0f;

    target.update();
    const float at120 = processWith (target, 0.0f);
    EXPECT_FLOAT_EQ (at120, (float) document.to.getRateHz (120.0));

    // No transport being delivered: the stored tempo stays.
    target.updateTempo();
    EXPECT_EQ (target.bpm, 120.0);

    // The transport pointer is set only for the updateTempo call; the tempo it reads stays after
    // the pointer is cleared.
    const TransportInfo slower { 60.0, 0.0, true };
    context.transport = &slower;
    target.updateTempo();
    context.transport = nullptr;

    EXPECT_EQ (target.bpm, 60.0);
    EXPECT_FLOAT_EQ (processWith (target, 0.0f), (float) document.to.getRateHz (60.0));
    // Halving the tempo halves the synced rate.
    EXPECT_FLOAT_EQ (target.value, at120 * 0.5f);
}
} // namespace tarvex::test
