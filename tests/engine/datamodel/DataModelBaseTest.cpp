/*
 * Exercises the base data-model node. It covers its initial dirty flags and how update mode and
 * node role move them. It checks that channels and gates are de-duplicated, and how a value change
 * reaches invalidation listeners and the dirty flags of the parents. It also covers how a node
 * adopts, replaces or copies from a juce::ValueTree element, and how type ids are parsed from any
 * var. CountingNode's updates field is read after commits to count the updates a node received.
 */
#include "DocumentFixtures.h"

#include "datamodel/DataModelIds.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (DataModelBase, NewNodeIsValueDirtyAndDetached)
{
    // A fresh node is value-dirty but not structure-dirty; it has no parent, no root and no tree
    // element, and its value is 0.0.
    CountingNode node ("gain");
    EXPECT_TRUE (node.isValueDirty());
    EXPECT_FALSE (node.isStructureDirty());
    EXPECT_EQ (node.getParent(), nullptr);
    EXPECT_EQ (node.getRoot(), nullptr);
    EXPECT_FALSE (node.getTree().isValid());
    EXPECT_EQ (node.getValueVar(), juce::var (0.0));
}

TEST (DataModelBase, UpdateModeAndRoleMoveTheFlags)
{
    CountingNode node ("row");
    // Structural mode moves the pending dirtiness from value to structure, afterChildren moves it
    // back, and the silent role clears the value flag.
    node.setUpdateMode (UpdateMode::structural);
    EXPECT_FALSE (node.isValueDirty());
    EXPECT_TRUE (node.isStructureDirty());
    node.setUpdateMode (UpdateMode::afterChildren);
    EXPECT_TRUE (node.isValueDirty());
    EXPECT_FALSE (node.isStructureDirty());
    node.setNodeRole (NodeRole::silent);
    EXPECT_FALSE (node.isValueDirty());
}

TEST (DataModelBase, ChannelsAndGatesAreKeptOnce)
{
    CountingNode node ("x");
    // Adding the same channel or the same gate twice leaves one copy of each.
    node.addInvalidationChannel (2);
    node.addInvalidationChannel (2);
    node.addCommitGate (0);
    node.addCommitGate (0);
    EXPECT_EQ (node.getInvalidationChannels().size(), 1u);
    EXPECT_EQ (node.getCommitGates().size(), 1u);
}

TEST (DataModelBase, SettingAnEqualValueStillMarksDirtyAndRecords)
{
    SmallDocument doc;
    RecordingListener listener;
    doc.root.addInvalidationListener (&listener);

    // Writing back the current value is not filtered out: it is recorded with entries, marks the
    // node dirty and gives one update at the commit.
    doc.parameter.setValueVar (doc.parameter.getValueVar());

    ASSERT_EQ (listener.records.size(), 1u);
    EXPECT_FALSE (listener.records[0].entries.empty());
    EXPECT_TRUE (doc.parameter.isValueDirty());
    doc.root.commitChanges (false);
    EXPECT_EQ (doc.parameter.updates, 1);
}

TEST (DataModelBase, SilentNodeChangeLeavesEveryFlagAndRecordsNothing)
{
    SmallDocument doc;
    RecordingListener listener;
    doc.root.addInvalidationListener (&listener);

    // The name node is silent: the write still reaches its tree element and one record is
    // delivered, but that record has no entries and no channels, and no node up the chain becomes
    // dirty.
    doc.name.setValueVar ("renamed");

    ASSERT_EQ (listener.records.size(), 1u);
    EXPECT_TRUE (listener.records[0].entries.empty());
    EXPECT_TRUE (listener.records[0].channels.empty());
    for (const DataModelBase* n : std::initializer_list<const DataModelBase*> { &doc.name, &doc.unit, &doc.container, &doc.root })
    {
        EXPECT_FALSE (n->isValueDirty());
        EXPECT_FALSE (n->isChildValueDirty());
    }
    EXPECT_EQ (doc.name.getTree()[DataModelIds::value].toString(), "renamed");
}

TEST (DataModelBase, UnitParameterChangeIsRecordedByTheUnitOnly)
{
    SmallDocument doc;
    RecordingListener listener;
    doc.root.addInvalidationListener (&listener);

    doc.parameter.setValueVar (0.5);

    ASSERT_EQ (listener.records.size(), 1u);
    const auto& entries = listener.records[0].entries;
    ASSERT_EQ (entries.size(), 3u);
    // The parameter's own channel, then one entry per channel of the unit naming the parameter.
    EXPECT_EQ (entries[0].channel, InvalidationChannel::latency);
    EXPECT_EQ (entries[0].node, &doc.parameter);
    EXPECT_EQ (entries[1].channel, InvalidationChannel::graph);
    EXPECT_EQ (entries[1].node, &doc.unit);
    EXPECT_EQ (entries[1].child, &doc.parameter);
    EXPECT_EQ (entries[1].childSerial, doc.parameter.getSerial());
    EXPECT_EQ (entries[2].channel, InvalidationChannel::latency);
    EXPECT_EQ (entries[2].node, &doc.unit);
    // Entries name latency twice, but the record's channel list holds each channel once, in order
    // of first appearance: latency, then graph.
    EXPECT_EQ (listener.records[0].channels, (std::vector<int> { InvalidationChannel::latency, InvalidationChannel::graph }));

    // Only the unit becomes value-dirty; the container and the root get only the child-value flag,
    // which marks the path down to it.
    EXPECT_TRUE (doc.unit.isValueDirty());
    EXPECT_FALSE (doc.container.isValueDirty());
    EXPECT_TRUE (doc.container.isChildValueDirty());
    EXPECT_FALSE (doc.root.isValueDirty());
    EXPECT_TRUE (doc.root.isChildValueDirty());
}

TEST (DataModelBase, StructuralValueInsideAUnitSetsOnlyChildStructureDirty)
{
    SmallDocument doc;
    // A structural parameter inside a unit becomes structure-dirty itself, while the unit and the
    // root get only the child-structure flag.
    doc.structural.setValueVar (3);

    EXPECT_TRUE (doc.structural.isStructureDirty());
    EXPECT_FALSE (doc.structural.isValueDirty());
    EXPECT_TRUE (doc.unit.isChildStructureDirty());
    EXPECT_FALSE (doc.unit.isValueDirty());
    EXPECT_FALSE (doc.unit.isStructureDirty());
    EXPECT_TRUE (doc.root.isChildStructureDirty());
}

TEST (DataModelBase, AddingACleanChildKeepsTheDirtyFlagOfAnEarlierChild)
{
    CountingNode parent ("p"), dirty ("a"), clean ("b");
    // The dirty child is added first and the already committed clean child second; the clean one
    // must not clear the parent's child-value flag, so the commit still reaches the dirty child
    // exactly once.
    parent.addChild (&dirty);
    clean.commitValueChanges();
    EXPECT_FALSE (clean.isValueDirty());
    parent.addChild (&clean);
    EXPECT_TRUE (parent.isChildValueDirty());
    parent.commitValueChanges();
    EXPECT_EQ (dirty.updates, 1);
}

TEST (DataModelBase, AttachAdoptsAMatchingElementAndReplacesAnotherKind)
{
    juce::ValueTree parentElement ("dev");
    juce::ValueTree matching ("gain");
    matching.setProperty (DataModelIds::type, "float", nullptr);
    matching.setProperty (DataModelIds::value, 0.75, nullptr);
    matching.appendChild (juce::ValueTree ("extra"), nullptr);
    parentElement.appendChild (matching, nullptr);

    juce::ValueTree wrongKind ("mode");
    wrongKind.setProperty (DataModelIds::type, "int", nullptr);
    wrongKind.setProperty (DataModelIds::value, 1, nullptr);
    parentElement.appendChild (wrongKind, nullptr);
    parentElement.appendChild (juce::ValueTree ("unclaimed"), nullptr);

    CountingNode gain ("gain"), mode ("mode");
    // The "gain" element has the same tag and type ("float"), so the node adopts it, taking its
    // value of 0.75 and keeping its extra child.
    gain.attachToTree (parentElement, 0);
    mode.attachToTree (parentElement, -1);

    EXPECT_EQ (gain.getTree(), matching);
    EXPECT_EQ (gain.getValueVar(), juce::var (0.75));
    EXPECT_EQ (gain.getTree().getNumChildren(), 1);
    // The wrong-kind element is gone; the node's own element is appended at the end.
    EXPECT_NE (mode.getTree(), wrongKind);
    // There are three children: the adopted gain, the untouched "unclaimed" element and the new
    // mode element at the end, where the int-typed element used to be. The mode node keeps its
    // value of 0.0 rather than the 1 found in that element.
    EXPECT_EQ (parentElement.getNumChildren(), 3);
    EXPECT_EQ (parentElement.getChild (1).getType().toString(), "unclaimed");
    EXPECT_EQ (parentElement.getChild (2), mode.getTree());
    EXPECT_EQ (mode.getValueVar(), juce::var (0.0));
}

TEST (DataModelBase, AttachToAnInvalidParentOnlyCreatesTheElement)
{
    CountingNode node ("gain");
    juce::ValueTree invalid;
    // Even without a valid parent, the node builds its own element and stamps its type, "float"
    // for CountingNode.
    node.attachToTree (invalid, -1);
    EXPECT_TRUE (node.getTree().isValid());
    EXPECT_EQ (node.getTree()[DataModelIds::type].toString(), "float");
}

TEST (DataModelBase, AttachMovesAnElementThatAlreadyHasAParent)
{
    juce::ValueTree first ("a"), second ("b");
    CountingNode node ("gain");
    node.attachToTree (first, -1);
    ASSERT_EQ (first.getNumChildren(), 1);

    // A "gain" element of another kind in the new parent is replaced by the node's own element,
    // which leaves its old parent.
    second.appendChild (juce::ValueTree ("gain"), nullptr);
    node.attachToTree (second, -1);
    // The element moves: first becomes empty, and second holds only the node's element, with the
    // plain "gain" element gone.
    EXPECT_EQ (first.getNumChildren(), 0);
    EXPECT_EQ (second.getNumChildren(), 1);
    EXPECT_EQ (node.getTree().getParent(), second);
}

TEST (DataModelBase, CopyTreeFromIgnoresOtherKindsAndContainers)
{
    juce::ValueTree parentElement ("dev");
    CountingNode node ("gain");
    node.attachToTree (parentElement, -1);

    juce::ValueTree other ("gain");
    other.setProperty (DataModelIds::type, "int", nullptr);
    other.setProperty (DataModelIds::value, 3, nullptr);
    // Only an element of the same type that carries a value is copied: the int-typed one and the
    // float one without a value both leave 0.0, while the float one with 0.25 is taken.
    node.copyTreeFrom (other);
    EXPECT_EQ (node.getValueVar(), juce::var (0.0));

    juce::ValueTree noValue ("gain");
    noValue.setProperty (DataModelIds::type, "float", nullptr);
    node.copyTreeFrom (noValue);
    EXPECT_EQ (node.getValueVar(), juce::var (0.0));

    juce::ValueTree snapshot ("gain");
    snapshot.setProperty (DataModelIds::type, "float", nullptr);
    snapshot.setProperty (DataModelIds::value, 0.25, nullptr);
    node.copyTreeFrom (snapshot);
    EXPECT_EQ (node.getValueVar(), juce::var (0.25));

    // A container-typed node takes no value from a snapshot, even one of its own type, so its
    // value stays void.
    DataModelBase container ("devices", "container", {});
    container.createValueTree();
    juce::ValueTree containerSnapshot ("devices");
    containerSnapshot.setProperty (DataModelIds::type, "container", nullptr);
    containerSnapshot.setProperty (DataModelIds::value, 5, nullptr);
    container.copyTreeFrom (containerSnapshot);
    EXPECT_EQ (container.getValueVar(), juce::var());
}

TEST (DataModelBase, HasMatchingTypeAndId)
{
    // A unit of type "device" with id 6010; the cases below compare against that id.
    DataModelBase unit ("dev", "device", 6010);
    unit.createValueTree();

    struct Case
    {
        const char* type;
        juce::var id;
        bool matches;
    };

    // Ids compare as the numbers a container reads from them, however they are written.
    const Case cases[] {
        { "device", 6010, true },        { "device", "6010", true },   { "device", "6010.0", true },
        { "device", "06010", true },     { "device", " 6010 ", true }, { "device", "+6010", true },
        { "device", 6010.0, true },      { "device", 6020, false },    { "device", "6020", false },
        { "device", "abc", false },      { "device", {}, false },      { "modsource", 6010, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type + juce::String (" ") + c.id.toString());
        juce::ValueTree element ("dev");
        element.setProperty (DataModelIds::type, c.type, nullptr);

        // In the void case the value property is not set at all, so a missing id does not match.
        if (! c.id.isVoid())
            element.setProperty (DataModelIds::value, c.id, nullptr);

        EXPECT_EQ (unit.hasMatchingTypeAndId (element), c.matches);
    }

    // An invalid tree has no type, so it matches nothing.
    EXPECT_FALSE (unit.hasMatchingType (juce::ValueTree()));
}
} // namespace tarvex::test

namespace tarvex::test
{
TEST (DataModelBase, TypeIdsAreReadSafelyFromAnyText)
{
    // typeIdOf gives 0 for text that is not a number, for empty text, and for values that overflow
    // or are not finite, such as "1e400" and "nan".
    const std::pair<juce::var, int> cases[] = {
        { "1500", 1500 }, { 1500.0, 1500 }, { "01500", 1500 }, { "1500.0", 1500 }, { " 1500 ", 1500 },
        { "abc", 0 }, { "", 0 }, { "1e400", 0 }, { "nan", 0 },
        { "31E03333333333333333333", 0 }, // an exponent whose digits overflowed the framework's reader
    };
    for (const auto& [value, id] : cases)
        EXPECT_EQ (DataModelBase::typeIdOf (value), id) << value.toString();
}
} // namespace tarvex::test
