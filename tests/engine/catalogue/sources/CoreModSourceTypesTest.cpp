/*
 * Checks the core modulation source types built from their type ids. A table compares each type's
 * name, voice sharing, parameter tags, builder flags and bipolarity. Further tests cover the AR
 * stage durations, the envelope follower's ranges, choices, gates, history and input selection,
 * the macro and MIDI CC choices, and the core macro's control value held outside the document. A
 * final test restores a follower from a stored tree.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelArModSource.h"
#include "catalogue/sources/DataModelCoreMacroModSource.h"
#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "catalogue/sources/DataModelMacroModSource.h"
#include "catalogue/sources/DataModelMidiModSources.h"
#include "runtime/RuntimeState.h"
#include "runtime/SynthUnitBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// Drops the first two children so that only parameter tags are compared.
juce::StringArray parameterTags (const DataModelModSourceBase& source)
{
    auto tags = childTags (source);
    tags.removeRange (0, 2); // "name", "uuid"
    return tags;
}

template <typename Source>
Source& sourceOf (int typeId, DataModelModSourceBase::Ptr& holder)
{
    holder = createModSource (typeId, emptyTree());
    return dynamic_cast<Source&> (*holder);
}

// The defaulted operator== compares all seven fields in order, so one check covers every builder
// answer.
struct Flags
{
    bool resettable, process, update, noteOn, noteOff, key, publishes;
    bool operator== (const Flags&) const = default;
};

// Fills the fields in the same order as Flags declares them.
Flags flagsOf (const DataModelModSourceBase& source, const RuntimeState& state)
{
    return { source.hasResettableState(), source.hasProcess (state), source.hasUpdateCommand(), source.receivesNoteOn(),
             source.receivesNoteOff(), source.receivesKey(), source.publishesToUi() };
}
} // namespace

TEST (CoreModSourceTypes, EachTypeHasItsParametersFlagsAndSharing)
{
    struct Row
    {
        int typeId;
        const char* name;
        bool shared;
        juce::StringArray parameters;
        Flags flags;
        bool bipolar;
    };

    // MIDI Key receives only the key, and MIDI Gate receives note on and note off. Only MIDI
    // PitchBend is bipolar, and Core Macro has no parameters. Env Follow, Macro, MIDI PitchBend,
    // MIDI CC and Core Macro are shared across voices.
    const Row rows[] {
        { 100, "AR", false, { "atkts", "holdts", "relts" }, { true, true, true, true, true, false, false }, false },
        { 300, "Env Follow", true,
          { "atktime", "holdTime", "reltime", "gain", "offset", "dbFrom", "dbTo", "resctpe", "rescshp", "inputsrc",
            "prefilttpe", "prefiltaud", "prefiltfreq", "hqmode", "dbmode" },
          { true, true, true, false, false, false, true }, false },
        { 1000, "Macro", true, { "midx" }, { false, true, true, false, false, false, false }, false },
        { 2000, "MIDI Velocity", false, {}, { true, false, false, true, false, false, true }, false },
        { 2050, "MIDI Key", false, {}, { false, false, false, false, false, true, true }, false },
        { 2100, "MIDI PitchBend", true, {}, { false, true, false, false, false, false, true }, true },
        { 2200, "MIDI CC", true, { "ccidx" }, { false, true, true, false, false, false, true }, false },
        { 2300, "MIDI Gate", false, {}, { false, false, false, true, true, false, true }, false },
        { 100000, "Core Macro", true, {}, { true, true, false, false, false, false, false }, false },
    };

    // One runtime state serves hasProcess for every row.
    const RuntimeState state (1);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto source = createModSource (row.typeId, emptyTree());
        ASSERT_NE (source, nullptr);

        EXPECT_EQ (source->typeInfo.typeId, row.typeId);
        EXPECT_EQ (source->getTypeName(), row.name);
        EXPECT_EQ (source->isSharedAcrossVoices(), row.shared);
        EXPECT_EQ (parameterTags (*source), row.parameters);
        // None of these types has modulation targets or latency.
        EXPECT_TRUE (source->getModTargets().empty());
        EXPECT_EQ (source->getLatencyMs(), 0.0);
        EXPECT_TRUE (flagsOf (*source, state) == row.flags);
        // None receives tempo, clamps its outputs or tracks output peaks.
        EXPECT_FALSE (source->receivesTempo() || source->clampsOutputs() || source->tracksOutputPeaks());
        EXPECT_EQ (source->isBipolar(), row.bipolar);

        // Every one of output ports 0 to 7 is unconnected.
        for (int port = 0; port < 8; ++port)
            EXPECT_EQ (source->getOutputConnection (port), PortConnection::none);

        EXPECT_NE (source->createSynthUnit(), nullptr);
    }
}

TEST (CoreModSourceTypes, ArStagesAreDurationsInSeconds)
{
    DataModelModSourceBase::Ptr holder;
    const auto& ar = sourceOf<DataModelArModSource> (100, holder);

    // Each stage is paired with its default in seconds: attack and release 0.001, hold 0.
    const std::pair<const DataModelTimeSource*, float> stages[] { { &ar.getAttack(), 0.001f }, { &ar.getHold(), 0.0f },
                                                                  { &ar.getRelease(), 0.001f } };

    for (const auto& [stage, defaultSeconds] : stages)
    {
        EXPECT_EQ (stage->getMode(), DataModelTimeSource::durationMode);
        EXPECT_EQ (stage->getTimeValue().getDefaultValue(), defaultSeconds);
        EXPECT_EQ (stage->getTimeValue().getMinValue(), 0.0f);
        EXPECT_EQ (stage->getTimeValue().getMaxValue(), 10.0f);
        EXPECT_EQ (stage->getTimeValue().getInterval(), 0.001f);
        // The duration in seconds equals the stored default, so the 120.0 passed in leaves the
        // result unchanged.
        EXPECT_EQ (stage->getDurationSeconds (120.0), (double) defaultSeconds);
    }
}

TEST (CoreModSourceTypes, EnvelopeFollowerParameters)
{
    DataModelModSourceBase::Ptr holder;
    auto& follower = sourceOf<DataModelEnvelopeFollowerModSource> (300, holder);

    struct FloatRow
    {
        const DataModelFloat* value;
        float defaultValue, minValue, maxValue, interval;
    };

    // The ranges run from -6 to 48 for gain, -1 to 1 for offset, and -100 to 6 for both range
    // ends, whose defaults are -48 and 0. The pre-filter frequency runs from 20 to 16000 in steps
    // of 1, with a default of 500.
    const FloatRow floats[] {
        { &follower.getAttack(), 0.001f, 0.0f, 10.0f, 1e-5f },
        { &follower.getHold(), 0.0f, 0.0f, 10.0f, 1e-5f },
        { &follower.getRelease(), 0.1f, 0.0f, 10.0f, 1e-5f },
        { &follower.getGain(), 0.0f, -6.0f, 48.0f, 1e-5f },
        { &follower.getOffset(), 0.0f, -1.0f, 1.0f, 0.01f },
        { &follower.getRangeFrom(), -48.0f, -100.0f, 6.0f, 0.01f },
        { &follower.getRangeTo(), 0.0f, -100.0f, 6.0f, 0.01f },
        { &follower.getResponseShape(), 0.5f, 0.0f, 1.0f, 0.01f },
        { &follower.getPreFilterFrequency(), 500.0f, 20.0f, 16000.0f, 1.0f },
    };

    for (const auto& row : floats)
    {
        SCOPED_TRACE (row.value->getTag().toString());
        EXPECT_EQ (row.value->getDefaultValue(), row.defaultValue);
        EXPECT_EQ (row.value->getMinValue(), row.minValue);
        EXPECT_EQ (row.value->getMaxValue(), row.maxValue);
        EXPECT_EQ (row.value->getInterval(), row.interval);
        // None of these floats has a commit gate.
        EXPECT_TRUE (row.value->getCommitGates().empty());
    }

    EXPECT_TRUE (follower.getHighQuality().committedValue);
    EXPECT_FALSE (follower.getDecibelMode().committedValue);

    // Lists the text for every value from minimum to maximum inclusive.
    const auto texts = [] (const DataModelInt& value)
    {
        juce::StringArray result;
        for (int v = value.getMinValue(); v <= value.getMaxValue(); ++v)
            result.add (value.getTextForValue (v));
        return result;
    };

    EXPECT_EQ (texts (follower.getResponseShapeType()), (juce::StringArray { "Lin Exp", "Inv Exp", "Steep", "Smooth 1", "Smooth 2", "Smooth 3" }));
    // The input choices are the main input, the side-chain input and the four taps.
    EXPECT_EQ (texts (follower.getInputSource()), (juce::StringArray { "Main In", "SC In", "Tap 1", "Tap 2", "Tap 3", "Tap 4" }));
    EXPECT_EQ (texts (follower.getPreFilterType()), (juce::StringArray { "Off", "BP", "LP", "HP" }));

    // The input rebuilds the graph and, like the pre-filter type, waits while an audition plays.
    EXPECT_EQ (follower.getInputSource().getInvalidationChannels(), std::vector<int> { InvalidationChannel::graph });
    EXPECT_EQ (follower.getInputSource().getCommitGates(), std::vector<int> { CommitGate::auditionInactive });
    EXPECT_EQ (follower.getPreFilterType().getCommitGates(), std::vector<int> { CommitGate::auditionInactive });

    // The audition value is reached through a pointer and is checked for null first.
    auto* audition = follower.getPreFilterAudition();
    ASSERT_NE (audition, nullptr);
    EXPECT_EQ (audition->getTag().toString(), "prefiltaud");
    EXPECT_FALSE (audition->committedValue);
    EXPECT_EQ (audition->getCommitGates(), std::vector<int> { CommitGate::silenced });
    // The audition switch waits for silence and signals its own audition channel.
    EXPECT_EQ (audition->getInvalidationChannels(), std::vector<int> { InvalidationChannel::audition });

    EXPECT_EQ (follower.history.buffer.getNumChannels(), 1);
    // The history is one channel of SourceDisplayHistory::size samples, all zero, with writing at
    // index 0.
    EXPECT_EQ (follower.history.buffer.getNumSamples(), SourceDisplayHistory::size);
    EXPECT_EQ (follower.history.buffer.getMagnitude (0, 0, follower.history.buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (follower.history.writeIndex, 0);
}

TEST (CoreModSourceTypes, EnvelopeFollowerListensToTheInputItsLiveValueSelects)
{
    DataModelModSourceBase::Ptr holder;
    auto& follower = sourceOf<DataModelEnvelopeFollowerModSource> (300, holder);

    // Inputs 0 to 5 map to connection 7 + input, so 0→7, 1→8, 3→10 and 5→12. Input 9 clamps to 5
    // (12), and -2 clamps to 0 (7).
    const std::pair<int, int> cases[] { { 0, 7 }, { 1, 8 }, { 3, 10 }, { 5, 12 }, { 9, 12 }, { -2, 7 } };

    for (const auto& [input, connection] : cases)
    {
        SCOPED_TRACE (input);
        // A stored value outside the six inputs reaches the tree unclamped; the connection clamps it.
        follower.getInputSource().setValueVar (input);
        EXPECT_EQ (follower.getInputConnection (0), connection);

        // Only port 0 takes an input; ports 1 to 7 stay unconnected.
        for (int port = 1; port < 8; ++port)
            EXPECT_EQ (follower.getInputConnection (port), PortConnection::none);
    }
}

TEST (CoreModSourceTypes, MacroAndControllerChoices)
{
    DataModelModSourceBase::Ptr macroHolder, ccHolder, coreHolder;
    const auto& macro = sourceOf<DataModelMacroModSource> (1000, macroHolder);
    EXPECT_EQ (macro.getMacroIndex().committedValue, 0);
    // The macro index runs from 0 to 5, with 0 as its default.
    EXPECT_EQ (macro.getMacroIndex().getMaxValue(), 5);
    EXPECT_EQ (macro.getMacroIndex().getTextForValue (3), "");

    const auto& cc = sourceOf<DataModelMidiCCModSource> (2200, ccHolder);
    const auto& controller = cc.getControllerNumber();
    // The controller number defaults to 1 and spans the 128 values 0 to 127.
    EXPECT_EQ (controller.committedValue, 1);
    EXPECT_EQ (controller.getMinValue(), 0);
    EXPECT_EQ (controller.getMaxValue(), 127);
    EXPECT_EQ (controller.getTextForValue (1), "Modulation Wheel (coarse)");
    // Controller 1 has a named text, while 3 falls back to its number.
    EXPECT_EQ (controller.getTextForValue (3), "3");

    // The host's control value lives outside the document.
    auto& core = sourceOf<DataModelCoreMacroModSource> (100000, coreHolder);
    // The core macro has only the name and uuid children.
    EXPECT_EQ (childTags (core), (juce::StringArray { "name", "uuid" }));
    EXPECT_EQ (core.controlValue, 0.0f);
    // controlValue is a plain field, so 1.7 is stored and read back unchanged.
    core.controlValue = 1.7f;
    EXPECT_EQ (core.controlValue, 1.7f);
}

TEST (CoreModSourceTypes, RestoringTakesTheStoredParameters)
{
    DataModelModSourceBase::Ptr holder;
    auto& follower = sourceOf<DataModelEnvelopeFollowerModSource> (300, holder);

    // The stored modsource element for type 300 carries a name, a release time of 0.25 and input
    // source 2.
    auto stored = storedElement ("c1", "modsource", 300);
    stored.appendChild (storedElement ("name", "string", "Band 1"), nullptr);
    stored.appendChild (storedElement ("reltime", "float", 0.25), nullptr);
    stored.appendChild (storedElement ("inputsrc", "int", 2), nullptr);
    follower.restoreFromTree (stored);

    EXPECT_EQ (follower.getNameValue().getValueVar().toString(), "Band 1");
    EXPECT_EQ ((float) follower.getRelease().getValueVar(), 0.25f);
    // Input 2 is "Tap 1", which connects to the first mix bus, mixBus (0).
    EXPECT_EQ (follower.getInputConnection (0), PortConnection::mixBus (0));
}
} // namespace tarvex::test
