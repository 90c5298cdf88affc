/*
 * Checks the modulation targets: how each law turns an amount into a value from its live,
 * uncommitted parameter, and how limitModulationAmount cuts an amount to the room left between
 * that value and its range ends. It also checks the identity, child tags and builder answers each
 * target type reports. Restoring from a stored tree takes a target's values only from an element
 * with the target's own tag, and never its uuid or name.
 */
#include "DocumentFixtures.h"

#include "datamodel/DataModelDecibelGainModTarget.h"
#include "datamodel/DataModelExpGainModTarget.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelIds.h"
#include "datamodel/DataModelLinearGainModTarget.h"
#include "datamodel/DataModelTimeRangeModTarget.h"
#include "datamodel/DataModelSwitchModTarget.h"
#include "datamodel/ModulationLaws.h"
#include "runtime/SynthUnitBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
TEST (ModulationTargets, LinearLawAndItsAmountLimits)
{
    // A linear target adds the amount to its gain and clamps to 0..1: 0.25 + 0.5 = 0.75, 0.25 + 1
    // = 1.25 clips to 1, 0.25 − 1 clips to 0, and a NaN amount gives 0.
    DataModelLinearGainModTarget target ("gain", 0.25f);

    EXPECT_FLOAT_EQ (target.getModulatedValue (0.5f), 0.75f);
    EXPECT_FLOAT_EQ (target.getModulatedValue (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (target.getModulatedValue (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (target.getModulatedValue (std::nanf ("")), 0.0f);
    // The limits are the room from the base value to each end of 0..1: up by 1 − 0.25 = 0.75, down
    // by 0 − 0.25 = −0.25. Amounts between them are kept, and NaN is taken as the lower limit.
    EXPECT_FLOAT_EQ (target.limitModulationAmount (1.0f), 0.75f);
    EXPECT_FLOAT_EQ (target.limitModulationAmount (-1.0f), -0.25f);
    EXPECT_FLOAT_EQ (target.limitModulationAmount (0.1f), 0.1f);
    EXPECT_FLOAT_EQ (target.limitModulationAmount (std::nanf ("")), -0.25f);

    // The laws read the live value, not the committed one.
    target.gain.setValue (0.5f);
    EXPECT_FLOAT_EQ (target.gain.committedValue, 0.25f);
    // With the live gain at 0.5, 0.5 + 0.25 = 0.75, while committedValue still holds 0.25.
    EXPECT_FLOAT_EQ (target.getModulatedValue (0.25f), 0.75f);

    // Decibel targets scale the amount by the range width: −12 + 0.1 × 60 = −6 dB, and the largest
    // upward amount is (0 − (−12)) / 60 = 0.2.
    DataModelDecibelGainModTarget decibels ("gain", -12.0f, -60.0f, 0.0f);
    EXPECT_FLOAT_EQ (decibels.getModulatedValue (0.1f), -6.0f);
    EXPECT_FLOAT_EQ (decibels.limitModulationAmount (1.0f), 0.2f);
}

TEST (ModulationTargets, FrequencyMovesInOctavesOrInSemitonesWhenKeyTracking)
{
    // An amount of 1 spans log2 (1000) ≈ 9.97 octaves, so 0.1 moves about 0.997 octaves: 1000 ×
    // 2^0.997 ≈ 1995.26 Hz. Results clamp to 20..20000 Hz.
    DataModelFrequencyModTarget target ("freq", 1000.0f, 20.0f, 20000.0f);

    EXPECT_NEAR (target.getModulatedValue (0.1f), 1995.26f, 0.01f);
    EXPECT_FLOAT_EQ (target.getModulatedValue (1.0f), 20000.0f);
    EXPECT_FLOAT_EQ (target.getModulatedValue (-1.0f), 20.0f);

    const double octaves = std::log2 (1000.0);
    // The limits are the octaves to each range end divided by that span: log2 (20000 / 1000)
    // upward and log2 (20 / 1000) downward.
    EXPECT_FLOAT_EQ (target.limitModulationAmount (1.0f), (float) (std::log2 (20.0) / octaves));
    EXPECT_FLOAT_EQ (target.limitModulationAmount (-1.0f), (float) (std::log2 (0.02) / octaves));
    EXPECT_FLOAT_EQ (target.limitModulationAmount (0.3f), 0.3f);

    // With key tracking the amount becomes semitones over ±96, plus the offset, clamped to ±96:
    // 0.5 × 96 + 12 = 60, 96 + 12 = 108 clips to 96, and −192 + 12 clips to −96.
    target.keyTrack.setValue (true);
    target.keyTrackOffset.setValue (12.0f);
    EXPECT_FLOAT_EQ (target.getModulatedValue (0.5f), 60.0f);
    EXPECT_FLOAT_EQ (target.getModulatedValue (1.0f), 96.0f);
    EXPECT_FLOAT_EQ (target.getModulatedValue (-2.0f), -96.0f);
    // Here limits round to whole semitones and clamp to ±1: 0.013 × 96 ≈ 1.25 semitones becomes 1,
    // that is 1/96, and ±3 clip to ±1.
    EXPECT_FLOAT_EQ (target.limitModulationAmount (0.013f), 1.0f / 96.0f);
    EXPECT_FLOAT_EQ (target.limitModulationAmount (3.0f), 1.0f);
    EXPECT_FLOAT_EQ (target.limitModulationAmount (-3.0f), -1.0f);
}

TEST (ModulationTargets, SwitchTurnsOnAtHalf)
{
    // The switch adds the amount to its value and is on from 0.5: 0.3 + 0.2 = 0.5 gives 1, and 0.3
    // + 0.19 = 0.49 gives 0. Its limits are 1 − 0.3 and 0 − 0.3.
    DataModelSwitchModTarget target ("repon");
    target.switchValue.setValue (0.3f);

    EXPECT_EQ (target.getModulatedValue (0.2f), 1.0f);
    EXPECT_EQ (target.getModulatedValue (0.19f), 0.0f);
    EXPECT_FLOAT_EQ (target.limitModulationAmount (1.0f), 0.7f);
    EXPECT_FLOAT_EQ (target.limitModulationAmount (-1.0f), -0.3f);
}

TEST (ModulationTargets, ATargetWithoutValuesPassesAmountsThroughWithinPlusMinusOne)
{
    // The bare base target returns the amount unchanged, and its limits clamp to ±1, with NaN
    // taken as −1.
    DataModelModTargetBase target ("busgain", 100);

    EXPECT_EQ (target.getModulatedValue (3.0f), 3.0f);
    EXPECT_EQ (target.limitModulationAmount (-3.0f), -1.0f);
    EXPECT_EQ (target.limitModulationAmount (0.4f), 0.4f);
    EXPECT_EQ (target.limitModulationAmount (std::nanf ("")), -1.0f);
    EXPECT_EQ (ModulationLaws::keyTrackAmountLimit (0.5f / 96.0f), 0.0f); // halves round to even
}

TEST (ModulationTargets, IdentityChildrenAndBuilderAnswersPerType)
{
    // One row per target type: its type id and display name, its child tags in order, and whether
    // it has an update command and receives the key.
    struct Case
    {
        std::unique_ptr<DataModelModTargetBase> target;
        int typeId;
        const char* name;
        juce::StringArray children;
        bool update, key;
    };

    Case cases[] = {
        { std::make_unique<DataModelLinearGainModTarget> ("a", 1.0f), 100, "Gain", { "name", "uuid", "gain" }, false, false },
        { std::make_unique<DataModelExpGainModTarget> ("b"), 200, "Gain", { "name", "uuid", "expgain" }, false, false },
        { std::make_unique<DataModelRateModTarget> ("r"), 300, "Rate", { "name", "uuid", "ratepos", "ratefrts", "ratetots" }, true, false },
        { std::make_unique<DataModelGenericModTarget> ("c", 0.5f, 0.0f, 1.0f, 0.001f), 400, "Value", { "name", "uuid", "generic" }, false, false },
        { std::make_unique<DataModelFrequencyModTarget> ("d", 440.0f, 20.0f, 16000.0f), 500, "Frequency", { "name", "uuid", "freq", "ktrv", "ktr" }, true, true },
        { std::make_unique<DataModelDecibelGainModTarget> ("e", 0.0f, -12.0f, 12.0f), 600, "Gain", { "name", "uuid", "gain" }, false, false },
        { std::make_unique<DataModelDurationModTarget> ("t"), 700, "Duration", { "name", "uuid", "durpos", "durfrts", "durtots" }, true, false },
        { std::make_unique<DataModelSwitchModTarget> ("f"), 800, "Switch", { "name", "uuid", "switch" }, false, false },
    };

    // hasUpdateCommand takes an owning instance; one default-constructed SynthUnitBase serves
    // every case.
    const SynthUnitBase owningInstance;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& t = *c.target;
        EXPECT_EQ (t.getType(), "modtarget");
        EXPECT_EQ (t.getValueVar(), juce::var (c.typeId));
        EXPECT_EQ (t.getTargetTypeId(), c.typeId);
        EXPECT_EQ (t.getNameValue().getValueVar().toString(), c.name);
        EXPECT_EQ (t.getNameValue().getNodeRole(), NodeRole::silent);
        EXPECT_EQ (t.getUuidValue().getUpdateMode(), UpdateMode::structural);
        EXPECT_FALSE (t.getUuidValue().getUuid().isNull());
        EXPECT_EQ (childTags (t), c.children);
        // Only the rate, duration and frequency targets answer true here, and only frequency
        // receives the key. Tempo goes to rate (300) and duration (700) alone.
        EXPECT_EQ (t.hasUpdateCommand (owningInstance), c.update);
        EXPECT_EQ (t.receivesKey(), c.key);
        EXPECT_EQ (t.receivesTempo(), c.typeId == 300 || c.typeId == 700);
        EXPECT_FALSE (t.processesEverySample() || t.receivesNoteOn() || t.receivesNoteOff());
        EXPECT_TRUE (t.publishesToUi());
        // The generic target (400) alone updates after its children and records them; all the
        // others update immediately as plain nodes.
        EXPECT_EQ (t.getUpdateMode(), c.typeId == 400 ? UpdateMode::afterChildren : UpdateMode::immediate);
        EXPECT_EQ (t.getNodeRole(), c.typeId == 400 ? NodeRole::recordsChildren : NodeRole::plain);
        EXPECT_TRUE (t.getCommitGates().empty() && t.getInvalidationChannels().empty());
    }
}

TEST (ModulationTargets, GenericShowsItsCommittedValueAndInputTargetsAreZeroToOne)
{
    // makeInputModTarget builds a generic target tagged "input" over 0..1, in steps of 0.001.
    auto input = makeInputModTarget (0.25f);
    EXPECT_EQ (input->getTag().toString(), "input");
    EXPECT_EQ (input->generic.getMinValue(), 0.0f);
    EXPECT_EQ (input->generic.getMaxValue(), 1.0f);
    EXPECT_EQ (input->generic.getInterval(), 0.001f);
    EXPECT_EQ (input->getNameValue().getValueVar().toString(), "Value");

    input->generic.setValue (0.75f);
    // commitValueChanges copies the live value into committedValue, and the generic target also
    // shows it as displayValue.
    input->commitValueChanges();
    EXPECT_FLOAT_EQ (input->generic.committedValue, 0.75f);
    EXPECT_FLOAT_EQ (input->displayValue, 0.75f);
}

TEST (ModulationTargets, RateAndDurationMovePositionsBetweenTwoTimeSources)
{
    DataModelDurationModTarget duration ("reptime");
    // The expected values imply a position of 0.5 between the two time sources: 0.5 + 0.25 = 0.75,
    // upward room 1 − 0.5 = 0.5, and for the rate 0.5 − 0.5 = 0.
    EXPECT_FLOAT_EQ (duration.getModulatedValue (0.25f), 0.75f);
    EXPECT_FLOAT_EQ (duration.limitModulationAmount (1.0f), 0.5f);
    // The duration's sources are in duration mode, and its "to" source defaults to 1 with a
    // maximum of 5. The rate's sources default to 1 and 10, with a maximum of 1000.
    EXPECT_EQ (duration.from.getMode(), DataModelTimeSource::durationMode);
    EXPECT_EQ (duration.to.getTimeValue().getDefaultValue(), 1.0f);
    EXPECT_EQ (duration.to.getTimeValue().getMaxValue(), 5.0f);

    DataModelRateModTarget rate ("rate");
    EXPECT_FLOAT_EQ (rate.getModulatedValue (-0.5f), 0.0f);
    EXPECT_EQ (rate.from.getMode(), DataModelTimeSource::rateMode);
    EXPECT_EQ (rate.from.getTimeValue().getDefaultValue(), 1.0f);
    EXPECT_EQ (rate.to.getTimeValue().getDefaultValue(), 10.0f);
    EXPECT_EQ (rate.to.getTimeValue().getMaxValue(), 1000.0f);

    // A stored rate target holding its position and a nested "ratetots" time source, with a time
    // value of 4 and tempo sync on; no "ratefrts" element is stored.
    juce::ValueTree stored ("rate", { { DataModelIds::type, "modtarget" }, { DataModelIds::value, 300 } });
    juce::ValueTree to ("ratetots", { { DataModelIds::type, "timesource" }, { DataModelIds::value, 0 } });
    to.appendChild (storedElement ("tval", "float", 4.0), nullptr);
    to.appendChild (storedElement ("bpms", "bool", true), nullptr);
    stored.appendChild (storedElement ("ratepos", "float", 0.5), nullptr);
    stored.appendChild (to, nullptr);

    // Restoring descends into the nested time source. The "from" source, absent from the tree,
    // keeps its default of 1.
    rate.restoreFromTree (stored);
    EXPECT_EQ (rate.position.getValueVar(), juce::var (0.5));
    EXPECT_EQ (rate.to.getTimeValue().getValueVar(), juce::var (4.0));
    EXPECT_EQ (rate.to.getTempoSync().getValueVar(), juce::var (true));
    EXPECT_EQ (rate.from.getTimeValue().getValueVar(), juce::var (1.0));
}

TEST (ModulationTargets, RestoreTakesValuesOnlyFromAnElementOfItsOwnTag)
{
    DataModelFrequencyModTarget target ("cutoff", 500.0f, 20.0f, 16000.0f);
    const auto uuid = target.getUuidValue().getValueVar();
    target.setDisplayName ("Cutoff");

    // A stored frequency target whose name, uuid, frequency and key-track elements all differ from
    // the live ones; "ktrv" is left out.
    juce::ValueTree stored ("cutoff", { { DataModelIds::type, "modtarget" }, { DataModelIds::value, 500 } });
    stored.appendChild (storedElement ("name", "string", "Other"), nullptr);
    stored.appendChild (storedElement ("uuid", "uuid", "0123456789abcdef0123456789abcdef"), nullptr);
    stored.appendChild (storedElement ("freq", "float", 1234.0), nullptr);
    stored.appendChild (storedElement ("ktr", "bool", true), nullptr);

    juce::ValueTree otherTag ("resonance");
    // The same properties and children, under a different tag.
    otherTag.copyPropertiesAndChildrenFrom (stored, nullptr);

    // A tree whose tag differs from the target's restores nothing.
    target.restoreFromTree (otherTag);
    EXPECT_EQ (target.frequency.getValueVar(), juce::var (500.0));
    EXPECT_EQ (target.keyTrack.getValueVar(), juce::var (false));

    target.restoreFromTree (stored);
    EXPECT_EQ (target.frequency.getValueVar(), juce::var (1234.0));
    EXPECT_EQ (target.keyTrack.getValueVar(), juce::var (true));
    EXPECT_EQ (target.keyTrackOffset.getValueVar(), juce::var (0.0)); // no element: unchanged
    // Restoring keeps the live uuid and the display name set earlier; the stored "name" and "uuid"
    // elements are not taken.
    EXPECT_EQ (target.getUuidValue().getValueVar(), uuid);
    EXPECT_EQ (target.getNameValue().getValueVar().toString(), "Cutoff");
}
} // namespace tarvex::test
