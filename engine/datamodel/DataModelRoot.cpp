/*
 * Implements the document root: write scopes that hold the write lock and collect change records,
 * sent to invalidation listeners when the outermost scope ends, plus per-gate commit flags and the
 * commit pass that runs under the read lock. ChangeScope and ReadScope tie these lock calls to
 * object lifetime. Records sit in a fixed array indexed by recordIndex, so a scope opened by a
 * listener during dispatch fills the next record instead of the one being read.
 */
#include "DataModelRoot.h"

#include <algorithm>

namespace tarvex
{
namespace
{
constexpr size_t reservedRecordEntries = 64;

template <typename List, typename Value>
void appendOnce (List& list, const Value& value)
{
    // Linear search keeps each scope kind or channel once per record, in first-seen order.
    if (std::find (list.begin(), list.end(), value) == list.end())
        list.push_back (value);
}
} // namespace

DataModelRoot::DataModelRoot (const juce::Identifier& tag, const juce::String& type, const juce::var& initialValue)
    : DataModelBase (tag, type, initialValue)
{
    for (auto& record : records)
    {
        record.scopeKinds.reserve (16);
        record.channels.reserve (16);
        record.entries.reserve (reservedRecordEntries);
    }

    setRoot (this);
}

DataModelRoot::~DataModelRoot() = default;

void DataModelRoot::beginScope()
{
    // Every beginScope, nested or not, enters the write lock once; each endScope exits it once.
    lock.enterWrite();

    // A document made before the message manager (or used without one) has no release timer yet.
    if (++scopeDepth == 1)
        retireList.releaseUnattended();
}

void DataModelRoot::endScope (int kind)
{
    // Kinds are appended at every depth, so the outer record lists the kinds of all nested scopes.
    if (recordIndex < (int) records.size())
        appendOnce (records[(size_t) recordIndex].scopeKinds, kind);

    --scopeDepth;

    // Only the outermost end dispatches, and only while a free record remains; once all are in
    // use, changes go unrecorded.
    if (scopeDepth == 0 && recordIndex < (int) records.size())
    {
        auto& record = records[(size_t) recordIndex];
        // Advancing before the calls sends a listener's own scope to the next slot rather than
        // overwriting this record.
        ++recordIndex;

        // Each listener sees whether structure is dirty at the moment of its own call, since an
        // earlier listener may have changed the document.
        listeners.call ([this, &record] (InvalidationListener& l)
        {
            l.invalidated (record, isStructureDirty() || isChildStructureDirty());
        });

        // The record is cleared for reuse before recordIndex steps back to it.
        record.clear();
        --recordIndex;
    }

    // The lock is released only after the listeners have run, so they are called while it is still
    // held.
    lock.exitWrite();
}

void DataModelRoot::recordChange (int channel, DataModelBase* node, DataModelBase* child, int code)
{
    // Changes made outside any scope, or while every record is in use, are dropped.
    if (scopeDepth < 1 || recordIndex >= (int) records.size())
        return;

    auto& record = records[(size_t) recordIndex];
    appendOnce (record.channels, channel);
    // Serials are stored next to the pointers; a null node or child gets serial 0.
    record.entries.push_back ({ channel,
                                node, node != nullptr ? node->getSerial() : 0,
                                child, child != nullptr ? child->getSerial() : 0,
                                code });
}

bool DataModelRoot::isGateReady (int gate) const noexcept
{
    // Gate numbers outside 0..numGates-1 read as neither ready nor waiting.
    return gate >= 0 && gate < CommitGate::numGates && gateReady[(size_t) gate].load();
}

bool DataModelRoot::isGateWaiting (int gate) const noexcept
{
    return gate >= 0 && gate < CommitGate::numGates && gateWaiting[(size_t) gate].load();
}

bool DataModelRoot::passGate (int gate) noexcept
{
    // A gate this root does not have is closed, and there is no waiting flag to set for it.
    if (gate < 0 || gate >= CommitGate::numGates)
        return false;

    if (gateReady[(size_t) gate].load())
        return true;

    // A closed gate flags itself waiting; the flag lasts until the next commitChanges clears all
    // of them.
    gateWaiting[(size_t) gate].store (true);
    return false;
}

bool DataModelRoot::commitChanges (bool blocking)
{
    // Readiness is recomputed and waiting flags reset before the lock is tried, so both happen
    // even when the pass is then skipped.
    for (int g = 0; g < CommitGate::numGates; ++g)
        gateReady[(size_t) g].store (isChannelReady (g, blocking));

    for (auto& waiting : gateWaiting)
        waiting.store (false);

    // A non-blocking commit returns false at once if the read lock can't be taken.
    if (blocking)
        lock.enterRead();
    else if (! lock.tryEnterRead())
        return false;

    bool ran = false;

    // The result says whether beginUpdate let the pass run; whether every value committed goes
    // only to endUpdate.
    if (beginUpdate (blocking))
    {
        const bool allCommitted = commitValueChanges();
        endUpdate (blocking, allCommitted);
        ran = true;
    }

    lock.exitRead();
    return ran;
}

//==============================================================================
ChangeScope::ChangeScope (int scopeKind, DataModelRoot* scopeRoot)
    : kind (scopeKind), root (scopeRoot)
{
    // A null root makes the scope do nothing, here and in ReadScope.
    if (root != nullptr)
        root->beginScope();
}

ChangeScope::~ChangeScope()
{
    if (root != nullptr)
        root->endScope (kind);
}

//==============================================================================
ReadScope::ReadScope (const DataModelRoot* scopeRoot)
    : root (scopeRoot)
{
    if (root != nullptr)
        root->getLock().enterRead();
}

ReadScope::~ReadScope()
{
    if (root != nullptr)
        root->getLock().exitRead();
}
} // namespace tarvex
