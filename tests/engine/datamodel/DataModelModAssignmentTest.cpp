/*
 * Tests the modulation-assignment element and its container: the defaults of a fresh assignment,
 * which of its children the value pass commits and which wait for the structure pass, how the
 * container adopts loaded child trees of its own kind and skips the rest, and that re-attaching a
 * tree holding two elements of one name leaves one element with one reference. Each test that
 * builds an AssignmentDocument gets a container under a TestRoot, already attached and committed,
 * whose later changes land in doc.listener.records.
 */
#include "DocumentFixtures.h"

#include "datamodel/DataModelIds.h"
#include "datamodel/DataModelModAssignmentContainer.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// A root with an assignment container that the structure pass commits, as the document has.
struct AssignmentDocument : OneNodeDocument<DataModelModAssignmentContainer>
{
    AssignmentDocument() : OneNodeDocument ("modassignments")
    {
        // Structural mode means only commitStructureChanges commits the container's element list,
        // so tests that add or load elements must run a structure pass before reading the
        // committed list.
        assignments.setUpdateMode (UpdateMode::structural);
        // A change to the container's own list is reported on this channel.
        assignments.addInvalidationChannel (InvalidationChannel::modAssignmentsContainer);
    }

    // An alias, so tests read doc.assignments rather than the fixture's generic node.
    DataModelModAssignmentContainer& assignments = node;
};

const juce::String nullText ("00000000000000000000000000000000");
} // namespace

TEST (DataModelModAssignment, ANewAssignmentLinksNothingWithAmountZero)
{
    // A free-standing assignment built from an empty tree, with no document around it, shows the
    // constructor's defaults.
    const DataModelModAssignment assignment (emptyTree());
    EXPECT_EQ (assignment.getType(), "modassignment");
    EXPECT_EQ (assignment.getValueVar(), juce::var (1));
    // The tag is generated when no stored element supplies one; only its leading "c" is fixed.
    EXPECT_TRUE (assignment.getTag().toString().startsWith ("c"));

    // Every link starts unset in the same way and is structural, so a link change never commits in
    // the value pass.
    for (auto* link : { &assignment.getSourceUuid(), &assignment.getSecondaryUuid(), &assignment.getTargetUuid() })
    {
        EXPECT_EQ (link->getValueVar(), juce::var (nullText));
        // The committed value stays null until a structure pass, even though the text value above
        // is already set.
        EXPECT_TRUE (link->committedValue.isNull());
        EXPECT_EQ (link->getUpdateMode(), UpdateMode::structural);
    }

    EXPECT_EQ (assignment.getAmount().committedValue, 0.0f);
    // The amount starts at zero and has a lower bound of -1.
    EXPECT_EQ (assignment.getAmount().getMinValue(), -1.0f);
}

TEST (DataModelModAssignment, AmountIsAValueAndTheLinksAreStructure)
{
    AssignmentDocument doc;
    // The raw pointer is kept so later checks can compare it with what the container commits.
    auto* assignment = new DataModelModAssignment (emptyTree());
    doc.assignments.addElement (assignment);
    // The container is structural, so the new element appears in getCommittedTyped only after this
    // pass.
    doc.root.commitStructureChanges();
    ASSERT_EQ (doc.assignments.getCommittedTyped().size(), 1u);
    EXPECT_EQ (doc.assignments.getCommittedTyped()[0], assignment);

    // Cleared so the record count below covers only the amount change.
    doc.listener.records.clear();
    assignment->getAmount().setValue (1.5f);
    // The amount is clamped on entry: 1.5 is stored as 1.0.
    EXPECT_EQ (assignment->getAmount().getValueVar(), juce::var (1.0));
    ASSERT_EQ (doc.listener.records.size(), 1u);
    // An amount change still produces one record, but with no channels.
    EXPECT_TRUE (doc.listener.records[0].channels.empty()); // no rebuild
    // A non-blocking value pass is enough to commit the amount.
    doc.root.commitChanges (false);
    EXPECT_EQ (assignment->getAmount().committedValue, 1.0f);

    // A default-constructed juce::Uuid is a new random id, so it can be told apart from the unset
    // link.
    const juce::Uuid target;
    assignment->getTargetUuid().setValue (target);
    // Unlike the amount, a link change reports on the graph channel.
    EXPECT_TRUE (doc.listener.records.back().hasChannel (InvalidationChannel::graph));
    doc.root.commitChanges (false);
    // The value pass leaves the structural link uncommitted.
    EXPECT_TRUE (assignment->getTargetUuid().committedValue.isNull());
    doc.root.commitStructureChanges();
    EXPECT_EQ (assignment->getTargetUuid().committedValue, target);
}

TEST (DataModelModAssignment, LoadedAssignmentsAdoptTheirElementsAndOtherKindsAreIgnored)
{
    AssignmentDocument doc;
    const juce::Uuid source;

    // The element's tag "a1" becomes the assignment's tag.
    juce::ValueTree element ("a1");
    element.setProperty (DataModelIds::type, "modassignment", nullptr).setProperty (DataModelIds::value, 1, nullptr);
    juce::ValueTree sourceLink ("sourceuuid");
    sourceLink.setProperty (DataModelIds::type, "uuid", nullptr)
              .setProperty (DataModelIds::value, source.toDashedString(), nullptr);
    element.appendChild (sourceLink, nullptr);
    juce::ValueTree amount ("amount");
    amount.setProperty (DataModelIds::type, "float", nullptr).setProperty (DataModelIds::value, "-0.25", nullptr);
    element.appendChild (amount, nullptr);

    // An element whose type is "device" is not an assignment, so the container skips it.
    juce::ValueTree foreign ("x");
    foreign.setProperty (DataModelIds::type, "device", nullptr).setProperty (DataModelIds::value, 1, nullptr);

    // Appending to the container's tree is enough to trigger adoption; the count of 1 shows only
    // the "a1" element was taken.
    doc.assignments.getTree().appendChild (foreign, nullptr);
    doc.assignments.getTree().appendChild (element, nullptr);
    ASSERT_EQ (doc.assignments.getNumElements(), 1);

    auto* assignment = dynamic_cast<DataModelModAssignment*> (doc.assignments.getElement (0));
    ASSERT_NE (assignment, nullptr);
    EXPECT_EQ (assignment->getTag(), juce::Identifier ("a1"));
    // The assignment uses the loaded "sourceuuid" tree itself as its link.
    EXPECT_EQ (assignment->getSourceUuid().getTree(), sourceLink);
    // The element arrived with two children (source link and amount), and the two absent links
    // (secondary and target) were appended, giving 4.
    EXPECT_EQ (element.getNumChildren(), 4); // the missing links were added

    // Both passes are needed: the amount commits in the value pass and the links in the structure
    // pass.
    doc.root.commitChanges (false);
    doc.root.commitStructureChanges();
    EXPECT_EQ (assignment->getSourceUuid().committedValue, source);
    EXPECT_TRUE (assignment->getTargetUuid().committedValue.isNull());
    // The amount was stored as the string "-0.25" and commits as the float -0.25.
    EXPECT_EQ (assignment->getAmount().committedValue, -0.25f);
}

// An assignment that cannot take its element over (it has no kind) replaces it with a fresh one,
// and a later element of that name then comes first: it was given a second node of the name, and
// the next pass over the container kept one of the two and lost the other with its reference.
TEST (DataModelModAssignment, AnElementReplacedWhileAttachedLeavesItsNameOneNode)
{
    AssignmentDocument doc;

    juce::ValueTree loaded ("modassignments");
    loaded.setProperty (DataModelIds::type, "container", nullptr).setProperty (DataModelIds::value, -1, nullptr);
    // Both children share the tag "a2"; the first has a type but no value, the second has both.
    juce::ValueTree damaged ("a2"), intact ("a2");
    damaged.setProperty (DataModelIds::type, "modassignment", nullptr);
    intact.setProperty (DataModelIds::type, "modassignment", nullptr).setProperty (DataModelIds::value, 1, nullptr);
    loaded.appendChild (damaged, nullptr);
    loaded.appendChild (intact, nullptr);
    juce::ValueTree parent ("tarvex");
    parent.appendChild (loaded, nullptr);

    // Attaching twice checks that a second adoption of the same tree keeps one element and does
    // not leave an extra reference to it.
    for (int pass = 0; pass < 2; ++pass)
    {
        doc.assignments.attachToTree (parent, -1);
        ASSERT_EQ (doc.assignments.getNumElements(), 1) << "pass " << pass;
        EXPECT_EQ (doc.assignments.getElement (0)->getReferenceCount(), 1);
    }

    // A structure pass after the attaches commits whatever the container now holds.
    doc.root.commitStructureChanges();
}
} // namespace tarvex::test
