/*
 * Builds the transient follower source through the factory and checks its parameters, value
 * labels, commit gates, invalidation channels, history and runtime unit. It then checks how its
 * input selection maps to a port, and how gates hold settings back during a commit: setValueVar
 * changes live values, commitChanges copies those whose gates are open, and a closed gate leaves a
 * value pending for a later pass.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelTransientFollowerModSource.h"
#include "datamodel/PortConnection.h"
#include "runtime/RuntimeState.h"
#include "units/sources/SynthTransientFollowerModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct TransientSource
{
    // holder is declared before source, so it is built first and source can bind to the object it
    // owns; reversing the members would dereference holder before it is set.
    TransientSource() : holder (createModSource (310, emptyTree())), source (dynamic_cast<DataModelTransientFollowerModSource&> (*holder)) {}

    DataModelModSourceBase::Ptr holder;
    DataModelTransientFollowerModSource& source;
};

// Collects the label of every value from minimum to maximum inclusive, so comparing the list
// checks both the count and the order of labels.
juce::StringArray texts (const DataModelInt& value)
{
    juce::StringArray result;
    for (int v = value.getMinValue(); v <= value.getMaxValue(); ++v)
        result.add (value.getTextForValue (v));
    return result;
}
} // namespace

TEST (DataModelTransientFollowerModSource, ParametersGatesChannelsAndHistory)
{
    TransientSource t;
    auto& source = t.source;

    EXPECT_EQ (source.getTypeName(), "Transient");
    EXPECT_TRUE (source.isSharedAcrossVoices());
    auto tags = childTags (source);
    tags.removeRange (0, 2); // "name", "uuid"
    EXPECT_EQ (tags, juce::StringArray ({ "atktime", "gain", "offset", "resctpe", "rescshp", "inputsrc", "prefilttpe",
                                          "prefiltaud", "prefiltfreq" }));
    EXPECT_TRUE (source.getModTargets().empty());

    struct FloatRow
    {
        const DataModelFloat* value;
        float defaultValue, minValue, maxValue, interval;
    };

    for (const auto& row : { FloatRow { &source.getAttack(), 0.001f, 0.001f, 1.0f, 1e-5f },
                             FloatRow { &source.getGain(), 0.0f, -6.0f, 48.0f, 0.01f },
                             FloatRow { &source.getOffset(), 0.0f, -1.0f, 1.0f, 0.01f },
                             FloatRow { &source.getResponseShape(), 0.5f, 0.0f, 1.0f, 0.01f },
                             FloatRow { &source.getPreFilterFrequency(), 500.0f, 20.0f, 16000.0f, 1.0f } })
    {
        SCOPED_TRACE (row.value->getTag().toString());
        EXPECT_EQ (row.value->getDefaultValue(), row.defaultValue);
        EXPECT_EQ (row.value->getMinValue(), row.minValue);
        EXPECT_EQ (row.value->getMaxValue(), row.maxValue);
        EXPECT_EQ (row.value->getInterval(), row.interval);
        EXPECT_TRUE (row.value->getCommitGates().empty());
    }

    EXPECT_EQ (texts (source.getResponseShapeType()), (juce::StringArray { "Lin Exp", "Inv Exp", "Steep", "Smooth 1", "Smooth 2", "Smooth 3" }));
    EXPECT_EQ (texts (source.getInputSource()), (juce::StringArray { "Main In", "SC In", "Tap 1", "Tap 2", "Tap 3", "Tap 4" }));
    EXPECT_EQ (texts (source.getPreFilterType()), (juce::StringArray { "Off", "BP", "LP", "HP" }));

    // Input and pre-filter type wait while an audition is active, and a change to the input also
    // reports on the graph channel.
    EXPECT_EQ (source.getInputSource().getCommitGates(), std::vector<int> { CommitGate::auditionInactive });
    EXPECT_EQ (source.getInputSource().getInvalidationChannels(), std::vector<int> { InvalidationChannel::graph });
    EXPECT_EQ (source.getPreFilterType().getCommitGates(), std::vector<int> { CommitGate::auditionInactive });

    // The document keeps one audition on at a time through this hook.
    auto* audition = source.getPreFilterAudition();
    ASSERT_NE (audition, nullptr);
    EXPECT_EQ (audition->getTag().toString(), "prefiltaud");
    // The audition itself commits only while the silenced gate is open and reports on its own
    // audition channel.
    EXPECT_EQ (audition->getCommitGates(), std::vector<int> { CommitGate::silenced });
    EXPECT_EQ (audition->getInvalidationChannels(), std::vector<int> { InvalidationChannel::audition });

    const RuntimeState state (1);
    EXPECT_TRUE (source.hasResettableState() && source.hasProcess (state) && source.hasUpdateCommand() && source.publishesToUi());
    EXPECT_FALSE (source.receivesNoteOn() || source.receivesTempo());

    EXPECT_EQ (source.history.buffer.getNumChannels(), 1);
    EXPECT_EQ (source.history.buffer.getNumSamples(), 16384);
    EXPECT_EQ (source.history.buffer.getMagnitude (0, 0, 16384), 0.0f);
    EXPECT_EQ (source.history.writeIndex, 0);

    const auto unit = source.createSynthUnit();
    const auto* runtime = dynamic_cast<SynthTransientFollowerModSource*> (unit.get());
    ASSERT_NE (runtime, nullptr);
    // A fresh runtime unit starts its fast envelope at -120 and reports a display step of 64.
    EXPECT_EQ (runtime->getFastEnvelope(), -120.0f);
    EXPECT_EQ (runtime->getDisplayStep(), 64);
    EXPECT_TRUE (unit->modTargets.empty());
}

TEST (DataModelTransientFollowerModSource, ListensToTheInputItsLiveValueSelects)
{
    TransientSource t;
    // Each pair is an input value and the port-0 connection it gives: 0 maps to 7 and 5 to 12, and
    // 9 is clamped to 5, giving 12.
    const std::pair<int, int> cases[] { { 0, 7 }, { 1, 8 }, { 5, 12 }, { 9, 12 } };

    for (const auto& [input, connection] : cases)
    {
        SCOPED_TRACE (input);
        t.source.getInputSource().setValueVar (input);
        EXPECT_EQ (t.source.getInputConnection (0), connection);

        // Only port 0 follows the selection; ports 1 to 7 stay unconnected whatever the input.
        for (int port = 1; port < 8; ++port)
            EXPECT_EQ (t.source.getInputConnection (port), PortConnection::none);
    }
}

TEST (DataModelTransientFollowerModSource, InputAndFilterCommitWhileNoAuditionPlaysTheAuditionOnlyInSilence)
{
    TransientSource t;
    juce::ValueTree top { "Tarvex" };
    TestRoot root;
    // Adds the source under a root, builds and attaches its tree, then runs a full commit and a
    // structure commit, so that later passes see only the changes the test makes.
    root.addChild (t.holder.get());
    root.createValueTree();
    root.attachToTree (top, -1);
    root.commitChanges (true);
    root.commitStructureChanges();

    // With silenced closed and auditionInactive open, the input and filter may commit but the
    // audition may not.
    root.gateOpen[CommitGate::silenced] = false;
    root.gateOpen[CommitGate::auditionInactive] = true;

    t.source.getInputSource().setValueVar (3);
    t.source.getPreFilterType().setValueVar (2);
    t.source.getPreFilterAudition()->setValueVar (true);
    root.commitChanges (false);

    EXPECT_EQ (t.source.getInputSource().committedValue, 3);
    EXPECT_EQ (t.source.getPreFilterType().committedValue, 2);
    EXPECT_FALSE (t.source.getPreFilterAudition()->committedValue);

    // Opening the gate lets the next pass commit the pending audition without setting it again.
    root.gateOpen[CommitGate::silenced] = true;
    root.commitChanges (false);
    EXPECT_TRUE (t.source.getPreFilterAudition()->committedValue);
}
} // namespace tarvex::test
