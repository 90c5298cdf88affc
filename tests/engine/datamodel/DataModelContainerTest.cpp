/*
 * Tests DataModelContainer through the fixture container. Adding or removing a child of the
 * container's tree element creates or removes an element node at once, while the committed list
 * changes only when the document commits. A removed element that was committed is retired and then
 * released on the message thread, but an uncommitted one is deleted right away. Attaching to
 * another loaded element (a redirect) keeps, drops, adds and reorders nodes, and reports what it
 * did. Twins and children of unknown type get no node, and a full retire list holds a commit back
 * until it has room.
 */
#include "ContainerFixtures.h"

#include "datamodel/DataModelCache.h"
#include "datamodel/DataModelUuid.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvex::test
{
using quorvane::test::pumpMessagesUntil;

namespace
{
// A node counts as registered while the cache still knows its pointer together with its serial.
bool isRegistered (const DataModelBase& node)
{
    return DataModelCache::getInstance()->isAlive (&node, node.getSerial());
}

// Collects the change codes of a record's entries, in order.
std::vector<int> codesOf (const InvalidationRecord& record)
{
    std::vector<int> codes;
    for (const auto& e : record.entries)
        codes.push_back (e.code);
    return codes;
}

bool hasCode (const InvalidationRecord& record, int code)
{
    const auto codes = codesOf (record);
    return std::find (codes.begin(), codes.end(), code) != codes.end();
}
} // namespace

// An element made without a tree gets a tag of "c" followed by a dashed uuid, which must survive a
// round trip through parse. It is in no container, so its index is -1; an element made from a
// document tree keeps that tree's tag.
TEST (DataModelContainer, AnElementMadeInMemoryGetsAFreshDashedTag)
{
    FixtureElement a;
    const auto tag = a.getTag().toString();
    EXPECT_TRUE (tag.startsWith ("c"));
    EXPECT_EQ (DataModelUuid::parse (tag.substring (1)).toDashedString(), tag.substring (1));
    EXPECT_EQ (a.getType(), "fixture");
    EXPECT_EQ (a.getIndexInContainer(), -1);

    const FixtureElement fromDocument (fixtureElementTree ("dev1"));
    EXPECT_EQ (fromDocument.getTag(), juce::Identifier ("dev1"));
}

TEST (DataModelContainer, ACommittedElementIsReleasedOnlyOnTheMessageThreadAfterTheNextCommit)
{
    ContainerDocument doc;
    auto* a = new FixtureElement();
    doc.container.addElement (a);
    doc.container.addElement (a); // already there: ignored
    EXPECT_EQ (doc.live().size(), 1u);
    // After the duplicate add, the container still holds only one reference.
    EXPECT_EQ (a->getReferenceCount(), 1);
    EXPECT_TRUE (doc.container.getCommittedElements().empty());

    doc.root.commitChanges (true); // the value pass leaves a structural container alone
    EXPECT_TRUE (doc.container.getCommittedElements().empty());
    // The structure pass is what moves the new element into the committed list.
    doc.commit();
    ASSERT_EQ (doc.container.getCommittedTyped().size(), 1u);
    EXPECT_EQ (doc.container.getCommittedTyped()[0], a);

    const int aliveBefore = FixtureElement::alive;
    // Removing its tree element takes a out of the live list at once, detaches it and unregisters
    // it together with its gain. The committed list still refers to a, so nothing is freed yet.
    doc.element().removeChild (a->getTree(), nullptr);
    EXPECT_TRUE (doc.live().empty());
    EXPECT_EQ (a->getParent(), nullptr);
    EXPECT_EQ (a->getRoot(), nullptr);
    EXPECT_FALSE (isRegistered (*a));
    EXPECT_FALSE (isRegistered (*a->gain));
    EXPECT_EQ (FixtureElement::alive, aliveBefore);

    // The next commit drops a from the committed list and hands it to the retire list rather than
    // freeing it.
    doc.commit();
    EXPECT_TRUE (doc.container.getCommittedElements().empty());
    EXPECT_EQ (FixtureElement::alive, aliveBefore); // retired, not freed by the pass

    // Pumping messages lets the message thread release a, one element fewer alive.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return FixtureElement::alive == aliveBefore - 1; }));
}

TEST (DataModelContainer, AnUncommittedElementIsDeletedInsideTheRemovalScope)
{
    ContainerDocument doc;
    RecordingListener listener;
    doc.root.addInvalidationListener (&listener);

    const int aliveBefore = FixtureElement::alive;
    doc.element().appendChild (fixtureElementTree ("dev1"), nullptr);
    ASSERT_EQ (doc.live().size(), 1u);
    EXPECT_EQ (FixtureElement::alive, aliveBefore + 1);

    bool deletedWhenDelivered = false;
    // Checks, when the removal record is delivered, whether the element is already gone: an
    // uncommitted element must be freed within the removal's scope.
    listener.onInvalidated = [&] (const InvalidationRecord&) { deletedWhenDelivered = FixtureElement::alive == aliveBefore; };
    doc.element().removeChild (0, nullptr);

    EXPECT_TRUE (deletedWhenDelivered);
    // Two records: the add, then the removal, which carries elementsRemoved on the container's
    // channel.
    ASSERT_EQ (listener.records.size(), 2u);
    EXPECT_EQ (listener.records[0].scopeKinds, std::vector<int> { ChangeScopeKind::addElement });
    EXPECT_EQ (codesOf (listener.records[1]), std::vector<int> { ChangeCode::elementsRemoved });
    EXPECT_TRUE (listener.records[1].hasChannel (InvalidationChannel::devicesContainer));
    doc.root.removeInvalidationListener (&listener);
}

TEST (DataModelContainer, RemovalMovesTheSelectedIndexWithItsElement)
{
    // Each case gives the selection before the removal, the index removed, and the selection
    // expected afterwards.
    struct Case { int selected; int removed; int expected; };
    const Case cases[] = {
        { 2, 2, 1 },   // the selected last one: the new last
        { 2, 0, 1 },   // one before the selected one
        { 0, 2, 0 },   // one after it
        { 0, 0, 0 },   // the selected first one: its successor takes its place
        { -1, 1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selected) + " " + juce::String (c.removed));
        ContainerDocument doc;
        for (auto* tag : { "a", "b", "c" })
            doc.element().appendChild (fixtureElementTree (tag), nullptr);

        doc.container.setSelectedIndex (c.selected);
        doc.element().removeChild (c.removed, nullptr);
        EXPECT_EQ (doc.container.getSelectedIndex(), c.expected);
    }

    ContainerDocument doc;
    for (auto* tag : { "a", "b", "c" })
        doc.element().appendChild (fixtureElementTree (tag), nullptr);
    // Index 5 is out of range for three elements, so no element is selected (-1).
    doc.container.setSelectedIndex (5);
    EXPECT_EQ (doc.container.getSelectedIndex(), -1);
    doc.container.setSelectedIndex (1);
    EXPECT_EQ (doc.container.getSelectedIndex(), 1);
    doc.element().removeChild (0, nullptr);
    doc.element().removeChild (0, nullptr);
    doc.element().removeChild (0, nullptr);
    EXPECT_EQ (doc.container.getSelectedIndex(), -1); // the list became empty
}

TEST (DataModelContainer, ReorderedElementsAreCommittedInTheNewOrder)
{
    ContainerDocument doc;
    for (auto* tag : { "a", "b", "c" })
        doc.element().appendChild (fixtureElementTree (tag), nullptr);
    doc.commit();

    // The live list takes the new order at once, while the committed list keeps the old order
    // until the next commit.
    doc.element().moveChild (2, 0, nullptr); // [c, a, b]
    const std::vector<juce::Identifier> expected { "c", "a", "b" };
    EXPECT_EQ (doc.liveTags(), expected);
    EXPECT_EQ (doc.committedTags(), (std::vector<juce::Identifier> { "a", "b", "c" }));
    doc.commit();
    EXPECT_EQ (doc.committedTags(), expected);
}

TEST (DataModelContainer, AChildOfUnknownTypeHasNoNodeAndIndicesCountTheLiveList)
{
    ContainerDocument doc;
    // A type id of 0 makes createElement return null, so the tree keeps this child but it gets no
    // node.
    doc.element().appendChild (fixtureElementTree ("unknown", 0), nullptr);
    doc.element().appendChild (fixtureElementTree ("a"), nullptr);
    doc.element().appendChild (fixtureElementTree ("b"), nullptr);

    EXPECT_EQ (doc.element().getNumChildren(), 3);
    ASSERT_EQ (doc.live().size(), 2u);

    // Callers index the live list with these, so they must not count the node-less child.
    auto* b = doc.container.getElement (1);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->getTag(), juce::Identifier ("b"));
    EXPECT_EQ (b->getIndexInContainer(), 1);
    EXPECT_EQ (doc.container.getElement (b->getIndexInContainer()), b);

    // Moving the node-less child to the end moves no live element.
    doc.element().moveChild (0, 2, nullptr);
    EXPECT_EQ (doc.liveTags(), (std::vector<juce::Identifier> { "a", "b" }));

    // A child inserted between others takes its place in the live list too.
    doc.element().addChild (fixtureElementTree ("between"), 1, nullptr);
    EXPECT_EQ (doc.liveTags(), (std::vector<juce::Identifier> { "a", "between", "b" }));
}

TEST (DataModelContainer, ASecondChildWithTheSameTagIsNotAdoptedAgain)
{
    ContainerDocument doc;
    const int aliveBefore = FixtureElement::alive;
    // The second "dup" child gets no node: only the first is adopted, with one reference and one
    // more element alive.
    doc.element().appendChild (fixtureElementTree ("dup"), nullptr);
    doc.element().appendChild (fixtureElementTree ("dup"), nullptr);

    ASSERT_EQ (doc.live().size(), 1u);
    auto* first = doc.container.getElement (0);
    EXPECT_EQ (first->getTree(), doc.element().getChild (0));
    EXPECT_EQ (first->getReferenceCount(), 1);
    EXPECT_EQ (FixtureElement::alive, aliveBefore + 1);

    // Removing the node-less twin leaves the element; removing the owned one releases it once.
    doc.element().removeChild (1, nullptr);
    EXPECT_EQ (doc.live().size(), 1u);
    doc.element().removeChild (0, nullptr);
    EXPECT_TRUE (doc.live().empty());
    EXPECT_EQ (FixtureElement::alive, aliveBefore);

    // The same through a redirect: a loaded element with two children of one name.
    juce::ValueTree loaded ("devices");
    loaded.setProperty (DataModelIds::type, "container", nullptr).setProperty (DataModelIds::value, -1, nullptr);
    loaded.appendChild (fixtureElementTree ("dup"), nullptr);
    loaded.appendChild (fixtureElementTree ("dup"), nullptr);
    loaded.appendChild (fixtureElementTree ("other"), nullptr);
    juce::ValueTree parent ("tarvex");
    parent.appendChild (loaded, nullptr);
    // Attaching to a parent whose "devices" child is this loaded element redirects the container
    // to it.
    doc.container.attachToTree (parent, -1);

    // Only the first "dup" gets a node, and it is bound to loaded child 0 with a single reference.
    EXPECT_EQ (doc.liveTags(), (std::vector<juce::Identifier> { "dup", "other" }));
    EXPECT_EQ (doc.container.getElement (0)->getTree(), loaded.getChild (0));
    EXPECT_EQ (doc.container.getElement (0)->getReferenceCount(), 1);
    doc.commit();
}

TEST (DataModelContainer, ARedirectKeepsDropsAndAddsElementsAndReportsWhatHappened)
{
    ContainerDocument doc;
    for (auto* tag : { "a", "b", "c" })
        doc.element().appendChild (fixtureElementTree (tag), nullptr);
    doc.commit();

    auto* a = doc.container.getElement (0);
    auto* b = doc.container.getElement (1);
    b->incReferenceCount(); // held elsewhere, like a runtime state would
    const auto aliveBefore = FixtureElement::alive;

    RecordingListener listener;
    doc.root.addInvalidationListener (&listener);

    // Keeps a and c (in a new order), drops b, adds d.
    auto replacement = doc.element().createCopy();
    // Starting from [a, b, c]: removing b gives [a, c], moving index 1 to 0 gives [c, a], and
    // appending gives [c, a, d].
    replacement.removeChild (1, nullptr);
    replacement.moveChild (1, 0, nullptr);
    replacement.appendChild (fixtureElementTree ("d"), nullptr);
    juce::ValueTree parent ("tarvex");
    parent.appendChild (replacement, nullptr);
    doc.container.attachToTree (parent, -1);

    // Kept elements stay the same objects, bound to the replacement's children, so a is at index 1
    // with replacement child 1. b is detached and unregistered but alive through the extra
    // reference, and d adds one element alive.
    EXPECT_EQ (doc.liveTags(), (std::vector<juce::Identifier> { "c", "a", "d" }));
    EXPECT_EQ (doc.container.getElement (1), a);
    EXPECT_EQ (a->getTree(), replacement.getChild (1));
    EXPECT_EQ (b->getParent(), nullptr);
    EXPECT_FALSE (isRegistered (*b));
    EXPECT_EQ (FixtureElement::alive, aliveBefore + 1);
    ASSERT_FALSE (listener.records.empty());
    // The first record carries the redirectElement scope kind and the elementsRedirected code.
    EXPECT_TRUE (listener.records[0].hasScopeKind (ChangeScopeKind::redirectElement));
    EXPECT_TRUE (hasCode (listener.records[0], ChangeCode::elementsRedirected));

    doc.commit();
    EXPECT_EQ (doc.committedTags(), (std::vector<juce::Identifier> { "c", "a", "d" }));
    // The container's reference goes on the message thread.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return b->getReferenceCount() == 1; }));
    // Drops the test's own extra reference to b.
    b->decReferenceCount();

    // A redirect that only reorders.
    listener.records.clear();
    auto reordered = replacement.createCopy();
    // [c, a, d] with index 0 moved to 2 gives [a, d, c]; nothing is kept, dropped or added
    // differently, so the record reports a reorder only.
    reordered.moveChild (0, 2, nullptr);
    juce::ValueTree otherParent ("tarvex");
    otherParent.appendChild (reordered, nullptr);
    doc.container.attachToTree (otherParent, -1);
    EXPECT_EQ (doc.liveTags(), (std::vector<juce::Identifier> { "a", "d", "c" }));
    ASSERT_FALSE (listener.records.empty());
    EXPECT_TRUE (hasCode (listener.records[0], ChangeCode::elementsReordered));
    EXPECT_FALSE (hasCode (listener.records[0], ChangeCode::elementsRedirected));
    doc.root.removeInvalidationListener (&listener);
}

// Kept, moved, new, damaged, twin and unknown children in one loaded element, taken over twice:
// each name gets one node, in the order of its first child, and keeps it.
TEST (DataModelContainer, ARedirectOfMixedChildrenGivesEachNameOneNodeInItsOrder)
{
    ContainerDocument doc;
    // k1, k2 and "gone" are committed first; "gone" does not appear in the loaded element and is
    // dropped.
    doc.appendCommitted ({ "k1", "k2", "gone" });
    auto* k1 = doc.container.getElement (0);
    auto* k2 = doc.container.getElement (1);

    const auto damaged = [] (const char* tag)
    {
        juce::ValueTree element { juce::Identifier (tag) };
        element.setProperty (DataModelIds::value, 1, nullptr); // no "type"
        return element;
    };

    juce::ValueTree loaded ("devices");
    loaded.setProperty (DataModelIds::type, "container", nullptr).setProperty (DataModelIds::value, -1, nullptr);
    // Children in order: n1, k2, damaged d1, n1 twin, unknown, k1, well-formed d1, k2 twin, n2.
    // The expected names follow the first child of each name and leave out twins and the unknown
    // child.
    for (const auto& child : { fixtureElementTree ("n1"), fixtureElementTree ("k2"), damaged ("d1"), fixtureElementTree ("n1"),
                               fixtureElementTree ("unknown", 0), fixtureElementTree ("k1"), fixtureElementTree ("d1"),
                               fixtureElementTree ("k2"), fixtureElementTree ("n2") })
        loaded.appendChild (child, nullptr);
    juce::ValueTree parent ("tarvex");
    parent.appendChild (loaded, nullptr);

    const std::vector<juce::Identifier> expected { "n1", "k2", "d1", "k1", "n2" };

    // A second attach to the same element must give the same nodes, order, bindings and reference
    // counts.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);
        doc.container.attachToTree (parent, -1);

        EXPECT_EQ (doc.liveTags(), expected);
        EXPECT_EQ (doc.container.getElement (1), k2);
        EXPECT_EQ (doc.container.getElement (3), k1);

        for (auto* node : doc.live())
        {
            const auto& element = node->getTree();
            EXPECT_EQ (element.getParent(), loaded) << node->getTag().toString();
            EXPECT_EQ (element.getType(), node->getTag());
            EXPECT_TRUE (element.hasProperty (DataModelIds::value)) << node->getTag().toString();
            // Each node holds exactly one reference, so no name has been adopted twice.
            EXPECT_EQ (static_cast<DataModelContainableBase*> (node)->getReferenceCount(), 1);
        }

        // A kept or new name has the first child of its name.
        EXPECT_EQ (doc.container.getElement (0)->getTree(), loaded.getChild (0));
        EXPECT_EQ (k2->getTree(), loaded.getChild (1));
    }

    doc.commit();
    EXPECT_EQ (doc.committedTags(), expected);
}

TEST (DataModelContainer, ACommitThatFindsNoRoomInTheRetireListWaitsForIt)
{
    ContainerDocument doc;
    auto* a = new FixtureElement();
    doc.container.addElement (a);
    doc.commit();
    doc.element().removeChild (a->getTree(), nullptr);

    auto& retireList = doc.root.getRetireList();
    // Reserving all the remaining room and then failing to reserve one more shows that the list is
    // full; the fillers use up that room.
    const int room = RetireList::capacity - retireList.getNumRetired();
    ASSERT_TRUE (retireList.reserve (room));
    EXPECT_FALSE (retireList.reserve (1));
    for (int i = 0; i < room; ++i)
        retireList.retire (juce::String ("filler"));

    // With no room, the structure commit fails: the committed list still holds a and the container
    // stays structure-dirty. After releaseAll, the same commit goes through.
    EXPECT_FALSE (doc.root.commitStructureChanges());
    EXPECT_EQ (doc.container.getCommittedElements().size(), 1u);
    EXPECT_TRUE (doc.container.isStructureDirty());

    retireList.releaseAll();
    EXPECT_TRUE (doc.root.commitStructureChanges());
    EXPECT_TRUE (doc.container.getCommittedElements().empty());
}

// Taking an element from another container would let that one release it mid-attach.
TEST (DataModelContainer, AnElementStillInAnotherContainerIsRefused)
{
    ContainerDocument first, second;
    const int aliveBefore = FixtureElement::alive;
    auto* a = new FixtureElement();
    ASSERT_TRUE (first.container.addElement (a)); // uncommitted: the container holds its only reference

    // Both the element that is still held by the first container and a null pointer are refused,
    // and nothing in the second container changes.
    EXPECT_FALSE (second.container.addElement (a));
    EXPECT_FALSE (second.container.addElement (nullptr));
    EXPECT_EQ (FixtureElement::alive, aliveBefore + 1);
    EXPECT_EQ (a->getParent(), &first.container);
    EXPECT_EQ (a->getTree().getParent(), first.element());
    EXPECT_TRUE (second.live().empty());
    EXPECT_EQ (second.element().getNumChildren(), 0);

    // Once removed from the first, it may go to the second, its element with it.
    const DataModelContainableBase::Ptr held (a);
    first.element().removeChild (a->getTree(), nullptr);
    // Once free, a is accepted, and its tree element moves under the second container's element.
    EXPECT_TRUE (second.container.addElement (a));
    EXPECT_EQ (a->getTree().getParent(), second.element());
    EXPECT_EQ (second.live(), std::vector<DataModelBase*> { a });
}

// Without a message manager nothing polls the retire list; the document's writer lets go instead,
// so commits go on past the list's room. (In a child process, which may lose its message manager.)
TEST (DataModelContainerDeathTest, WithoutAMessageManagerCommitsGoOnPastTheRetireListsRoom)
{
    // EXPECT_EXIT runs the block in a child process. std::_Exit ends it without running
    // destructors, so only the loop's result decides the exit code.
    EXPECT_EXIT (
        {
            juce::MessageManager::deleteInstance();
            ContainerDocument doc;
            bool committed = true;

            for (int i = 0; i < RetireList::capacity + 100 && committed; ++i)
            {
                doc.element().appendChild (fixtureElementTree ("e"), nullptr);
                doc.commit();
                doc.element().removeChild (0, nullptr);
                doc.commit();
                // Each cycle adds, commits, removes and commits again. It only counts as committed
                // if the removal commit empties the list, for 100 cycles more than the retire
                // list's capacity.
                committed = doc.container.getCommittedElements().empty();
            }

            std::_Exit (committed ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (DataModelContainer, AValueCommittedContainerRetiresWhatItDropsWithoutAllocating)
{
    // In immediate mode the value pass, commitChanges(false), also commits the container's
    // elements.
    ContainerDocument doc (UpdateMode::immediate);
    for (auto* tag : { "a", "b", "c" })
        doc.element().appendChild (fixtureElementTree (tag), nullptr);
    doc.root.commitChanges (false);
    ASSERT_EQ (doc.container.getCommittedElements().size(), 3u);

    const int aliveBefore = FixtureElement::alive;
    // [a, b, c] with b removed gives [a, c], and moving index 1 to 0 gives [c, a].
    doc.element().removeChild (1, nullptr);
    doc.element().moveChild (1, 0, nullptr);

    {
        // AllocationCounter counts heap allocations within its scope; the commit that retires b
        // must make none.
        const quorvane::test::AllocationCounter counter;
        EXPECT_TRUE (doc.root.commitChanges (false));
        EXPECT_EQ (counter.allocations(), 0);
    }

    EXPECT_EQ (doc.committedTags(), (std::vector<juce::Identifier> { "c", "a" }));
    EXPECT_EQ (FixtureElement::alive, aliveBefore);
    // b waits in the retire list, still alive, until releaseAll frees it.
    EXPECT_EQ (doc.root.getRetireList().getNumRetired(), 1);
    doc.root.getRetireList().releaseAll();
    EXPECT_EQ (FixtureElement::alive, aliveBefore - 1);
}
} // namespace tarvex::test
