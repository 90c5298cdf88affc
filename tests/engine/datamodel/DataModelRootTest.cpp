/*
 * Tests DataModelRoot's delivery of invalidation records and its two commit passes on a
 * SmallDocument (root, container, unit and three parameters). Changes inside a ChangeScope are
 * batched into one record delivered when the outermost scope closes; listeners run newest first,
 * and a change made during delivery is delivered before the outer record goes on. Commit gates,
 * the fixture's gateOpen and allowUpdate flags, and the split between value and structure passes
 * decide what commitChanges and commitStructureChanges commit. The threaded tests show that the
 * non-blocking value pass gives up while a scope holds the root's lock, and that the two passes
 * can run side by side.
 */
#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvex::test
{
TEST (DataModelRoot, OuterScopeDeliversOneRecordWithEachKindOnce)
{
    SmallDocument doc;
    RecordingListener listener;
    doc.root.addInvalidationListener (&listener);
    {
        // While this outer scope is open, each setValueVar only adds to the pending record;
        // nothing reaches the listener until the scope's destructor runs.
        const ChangeScope outer (ChangeScopeKind::attach, &doc.root);
        doc.parameter.setValueVar (0.1);
        doc.parameter.setValueVar (0.2);
        EXPECT_TRUE (listener.records.empty());
    }
    ASSERT_EQ (listener.records.size(), 1u);
    const auto& record = listener.records[0];
    // Kinds are listed innermost first: each setValueVar's own setValue scope, then the outer
    // attach scope.
    EXPECT_EQ (record.scopeKinds, (std::vector<int> { ChangeScopeKind::setValue, ChangeScopeKind::attach }));
    // Two changes of one node: two entries per channel, each channel listed once.
    EXPECT_EQ (record.entries.size(), 6u);
    EXPECT_EQ (record.channels.size(), 2u);
    // After delivery the record slot at depth 0 is empty and no scope is open.
    EXPECT_TRUE (doc.root.getRecord (0).isEmpty());
    EXPECT_EQ (doc.root.getScopeDepth(), 0);
}

TEST (DataModelRoot, ListenersRunLastRegisteredFirst)
{
    SmallDocument doc;
    std::vector<std::pair<const RecordingListener*, InvalidationRecord>> log;
    RecordingListener first (&log), second (&log);
    doc.root.addInvalidationListener (&first);
    doc.root.addInvalidationListener (&second);

    // With no scope open, the change is delivered at once, to the listener registered last first.
    doc.parameter.setValueVar (0.3);
    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (log[0].first, &second);
    EXPECT_EQ (log[1].first, &first);
}

TEST (DataModelRoot, AChangeMadeDuringDeliveryIsDeliveredFirstAndAThirdLevelIsDropped)
{
    SmallDocument doc;
    std::vector<std::pair<const RecordingListener*, InvalidationRecord>> log;
    // Both listeners append to one shared log, so its order shows the delivery order.
    RecordingListener late (&log), early (&log); // early is registered last, so it runs first
    doc.root.addInvalidationListener (&late);
    doc.root.addInvalidationListener (&early);

    // Counts early's calls: the first call (the outer record) changes the unit, the second (the
    // nested record) changes the parameter, which is the level that gets dropped.
    int depth = 0;
    early.onInvalidated = [&] (const InvalidationRecord&)
    {
        ++depth;
        if (depth == 1)
            doc.unit.setValueVar (1.0); // nested record
        else if (depth == 2)
            doc.parameter.setValueVar (0.9); // third level: neither recorded nor delivered
    };

    doc.parameter.setValueVar (0.4);

    // Four deliveries in all: early gets the outer record, both listeners get the nested record,
    // then late gets the outer record; the dropped third-level change adds none.
    ASSERT_EQ (log.size(), 4u);
    // The nested record (the unit's change alone) reaches both listeners before the outer one
    // reaches the remaining listener.
    EXPECT_EQ (log[0].first, &early);
    // The outer record is the parameter's single change, with 3 entries.
    EXPECT_EQ (log[0].second.entries.size(), 3u);
    EXPECT_EQ (log[1].first, &early);
    EXPECT_EQ (log[1].second.entries.front().child, &doc.unit);
    // The nested record has 2 entries and begins at the unit.
    EXPECT_EQ (log[1].second.entries.size(), 2u);
    EXPECT_EQ (log[2].first, &late);
    EXPECT_EQ (log[2].second.entries.front().child, &doc.unit);
    EXPECT_EQ (log[3].first, &late);
    EXPECT_EQ (log[3].second.entries.size(), 3u);

    // Both record slots used by the nesting are emptied and the scope depth is back to 0.
    EXPECT_TRUE (doc.root.getRecord (0).isEmpty());
    EXPECT_TRUE (doc.root.getRecord (1).isEmpty());
    EXPECT_EQ (doc.root.getScopeDepth(), 0);
}

TEST (DataModelRoot, StructureFlagIsPassedToListeners)
{
    SmallDocument doc;
    RecordingListener listener;
    doc.root.addInvalidationListener (&listener);
    doc.parameter.setValueVar (0.5);
    // A value change delivers false and a change to the structural node delivers true.
    doc.structural.setValueVar (2);
    ASSERT_EQ (listener.structureFlags.size(), 2u);
    EXPECT_FALSE (listener.structureFlags[0]);
    EXPECT_TRUE (listener.structureFlags[1]);
}

TEST (DataModelRoot, ClosedGateKeepsNodeAndItsUnitDirtyUntilABlockingPass)
{
    SmallDocument doc;
    // The parameter now waits on the silenced gate, which the fixture then closes.
    doc.parameter.addCommitGate (CommitGate::silenced);
    doc.root.gateOpen[CommitGate::silenced] = false;

    doc.parameter.setValueVar (0.6);
    // The non-blocking pass still returns true but commits neither the parameter nor its
    // afterChildren unit, which waits on its dirty child.
    EXPECT_TRUE (doc.root.commitChanges (false));
    EXPECT_EQ (doc.parameter.updates, 0);
    EXPECT_TRUE (doc.parameter.isValueDirty());
    EXPECT_TRUE (doc.unit.isValueDirty());
    EXPECT_EQ (doc.unit.updates, 0);
    // Only the closed gate is reported as waiting.
    EXPECT_TRUE (doc.root.isGateWaiting (CommitGate::silenced));
    EXPECT_FALSE (doc.root.isGateWaiting (CommitGate::auditionInactive));
    // endUpdate was told that not everything was committed.
    EXPECT_FALSE (doc.root.lastAllCommitted);

    // With blocking set, the fixture's isChannelReady returns true whatever gateOpen says, so both
    // nodes commit and the waiting flag clears.
    EXPECT_TRUE (doc.root.commitChanges (true));
    EXPECT_EQ (doc.parameter.updates, 1);
    EXPECT_EQ (doc.unit.updates, 1);
    EXPECT_FALSE (doc.root.isGateWaiting (CommitGate::silenced));
    EXPECT_TRUE (doc.root.lastAllCommitted);
}

TEST (DataModelRoot, GateOutsideTheRootsGatesIsClosed)
{
    SmallDocument doc;
    // Gates 7 and -1 lie outside the fixture's two gates; even a blocking pass, for which the
    // fixture would report ready, leaves the parameter uncommitted, so such gates count as closed.
    doc.parameter.addCommitGate (7);
    doc.parameter.addCommitGate (-1);
    doc.parameter.setValueVar (0.6);
    doc.root.commitChanges (true);
    EXPECT_EQ (doc.parameter.updates, 0);
    EXPECT_TRUE (doc.parameter.isValueDirty());
    // A gate out of range is not reported as waiting either.
    EXPECT_FALSE (doc.root.isGateWaiting (7));
}

TEST (DataModelRoot, StructuralNodeIsCommittedOnlyByTheStructurePass)
{
    SmallDocument doc;
    doc.structural.setValueVar (4);
    // Even a blocking value pass skips a structural node.
    doc.root.commitChanges (true);
    EXPECT_EQ (doc.structural.updates, 0);
    EXPECT_TRUE (doc.root.commitStructureChanges());
    EXPECT_EQ (doc.structural.updates, 1);
    EXPECT_FALSE (doc.root.isChildStructureDirty());
}

TEST (DataModelRoot, SkippedUpdateCommitsNothing)
{
    SmallDocument doc;
    // beginUpdate now returns false, so the pass commits nothing and returns false.
    doc.root.allowUpdate = false;
    doc.parameter.setValueVar (0.1);
    EXPECT_FALSE (doc.root.commitChanges (false));
    EXPECT_EQ (doc.parameter.updates, 0);
}

TEST (DataModelRootThreads, RealTimePassGivesUpWhileAWriterHoldsTheLock)
{
    SmallDocument doc;
    doc.parameter.setValueVar (0.7);

    std::atomic<bool> holding { false }, release { false };
    std::thread writer ([&]
    {
        // Holding a setValue scope on another thread keeps the root locked until release is set.
        const ChangeScope scope (ChangeScopeKind::setValue, &doc.root);
        holding = true;
        while (! release)
            std::this_thread::yield();
    });

    // Wait until the writer really holds its scope before trying to commit.
    while (! holding)
        std::this_thread::yield();

    // The non-blocking pass returns false instead of waiting for the lock, and commits nothing.
    EXPECT_FALSE (doc.root.commitChanges (false));
    EXPECT_EQ (doc.parameter.updates, 0);
    release = true;
    writer.join();

    // Once the writer has left its scope, the same pass commits.
    EXPECT_TRUE (doc.root.commitChanges (false));
    EXPECT_EQ (doc.parameter.updates, 1);
}

TEST (DataModelRootThreads, ValueAndStructurePassesRunConcurrently)
{
    SmallDocument doc;
    std::atomic<bool> stop { false };

    std::thread builder ([&]
    {
        while (! stop)
        {
            // The builder runs structure passes under the root's read lock while the main thread
            // changes values and runs value passes.
            const juce::ScopedReadLock sl (doc.root.getLock());
            doc.root.commitStructureChanges();
        }
    });

    // 2000 rounds: the parameter steps from 0 to just under 1 in 0.0005 steps, and the structural
    // node cycles through 0 to 9.
    for (int i = 0; i < 2000; ++i)
    {
        doc.parameter.setValueVar (i * 0.0005);
        doc.structural.setValueVar (i % 10);
        doc.root.commitChanges (false);
    }

    stop = true;
    builder.join();
    // After both threads are done, a blocking value pass and a structure pass must leave nothing
    // dirty.
    doc.root.commitChanges (true);
    doc.root.commitStructureChanges();
    EXPECT_FALSE (doc.parameter.isValueDirty());
    EXPECT_FALSE (doc.structural.isStructureDirty());
}
} // namespace tarvex::test
