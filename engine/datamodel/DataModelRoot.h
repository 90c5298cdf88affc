#pragma once

#include "DataModelBase.h"
#include "InvalidationRecord.h"
#include "RetireList.h"

#include <array>
#include <atomic>

namespace tarvex
{
// The root of a document. Changes happen inside change scopes (write transactions on the root's
// read/write lock); when the outermost scope ends, the collected record goes to every
// invalidation listener. Separately, the value pass (audio thread, once per block) and the
// structure pass (builder thread) copy live values into the committed state under the read lock.
class DataModelRoot : public DataModelBase
{
public:
    class InvalidationListener
    {
    public:
        virtual ~InvalidationListener() = default;
        virtual void invalidated (const InvalidationRecord& record, bool structureChanged) = 0;
    };

    DataModelRoot (const juce::Identifier& tag, const juce::String& type, const juce::var& initialValue);
    ~DataModelRoot() override;

    // Whether nodes waiting for this gate may be committed now.
    virtual bool isChannelReady (int gate, bool blocking) = 0;
    // Called before a value pass under the read lock; false skips the pass.
    virtual bool beginUpdate (bool blocking) = 0;
    // Called after the value pass with whether the whole document is clean.
    virtual void endUpdate (bool blocking, bool allCommitted) = 0;

    // The value commit, once per audio block. In real-time mode (not blocking) it only tries the
    // read lock and commits nothing when a writer holds it. Returns whether the pass ran.
    bool commitChanges (bool blocking);

    void recordChange (int channel, DataModelBase* node, DataModelBase* child, int code);

    // Listeners are called in reverse order of registration.
    void addInvalidationListener (InvalidationListener* listener) { listeners.add (listener); }
    void removeInvalidationListener (InvalidationListener* listener) { listeners.remove (listener); }

    juce::ReadWriteLock& getLock() const noexcept { return lock; }
    int getScopeDepth() const noexcept { return scopeDepth; }

    // The gate flags of the last value pass. A gate outside the root's gates is closed.
    bool isGateReady (int gate) const noexcept;
    bool isGateWaiting (int gate) const noexcept;

    // Used by the value pass: whether the gate is open; a closed gate is marked as waiting.
    bool passGate (int gate) noexcept;

    const InvalidationRecord& getRecord (int index) const { return records[(size_t) index]; }

    // Where both commit passes put what they let go, so neither frees on its thread.
    RetireList& getRetireList() noexcept { return retireList; }

private:
    friend class ChangeScope;
    void beginScope();
    void endScope (int kind);

    mutable juce::ReadWriteLock lock;
    int scopeDepth = 0;
    int recordIndex = 0;
    std::array<std::atomic<bool>, CommitGate::numGates> gateReady {};
    std::array<std::atomic<bool>, CommitGate::numGates> gateWaiting {};
    std::array<InvalidationRecord, 2> records;
    juce::ListenerList<InvalidationListener> listeners;
    RetireList retireList;
};

// A write transaction on the root of the node being changed. With a null root (a detached node)
// it does nothing. Scopes nest on one thread; the outermost one delivers the record.
class ChangeScope
{
public:
    ChangeScope (int kind, DataModelRoot* root);
    ~ChangeScope();

    ChangeScope (const ChangeScope&) = delete;
    ChangeScope& operator= (const ChangeScope&) = delete;

private:
    const int kind;
    DataModelRoot* const root;
};

// A read of a document's live values on a thread other than the ones that change it (the message
// thread hearing of a change, while a host's thread loads a document): waits for a change in
// progress to end. With a null root (a detached node) it does nothing.
class ReadScope
{
public:
    explicit ReadScope (const DataModelRoot* root);
    ~ReadScope();

    ReadScope (const ReadScope&) = delete;
    ReadScope& operator= (const ReadScope&) = delete;

private:
    const DataModelRoot* const root;
};
} // namespace tarvex
