#pragma once

#include "DataModelTypes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

namespace tarvex
{
class DataModelRoot;
class RetireList;

// A node of the engine document, mirrored one to one onto an element of a juce::ValueTree: the
// element's name is the node's tag, its "type" the node's kind and its "value" the node's live
// value. Editors, loading and undo write the element; the node keeps the dirty flags that tell the
// two commit passes what to copy into the committed state the runtime reads without locks.
//
// The base never deletes its children: composites own their fixed children, containers hold
// references to their elements.
class DataModelBase
{
public:
    DataModelBase (const juce::Identifier& tag, const juce::String& type, const juce::var& initialValue);
    virtual ~DataModelBase();

    DataModelBase (const DataModelBase&) = delete;
    DataModelBase& operator= (const DataModelBase&) = delete;

    // Copies the node's state from an element of the same kind.
    virtual void restoreFromTree (const juce::ValueTree& source);

    // Commits the element's state into the committed form; called only by the commit passes.
    virtual void update();

    // Gives the node a new element named after its tag, with "type" and "value".
    virtual void createValueTree();

    // Whether the node may take over an existing element of its tag as its own when it attaches:
    // one of its kind that has a "value". Units narrow this to their own type id.
    virtual bool canAdoptElement (const juce::ValueTree& element) const;

    //==============================================================================
    const juce::var& getValueVar() const;
    void setValueVar (const juce::var& newValue);
    void setPropertyVar (const juce::Identifier& attribute, const juce::var& newValue);

    void notifyChanged (int changeCode);

    // Binds the node and its subtree to a document tree, adopting a matching element there.
    void attachToTree (juce::ValueTree& parentElement, int index);

    // The same, for a caller that has already found the first child of parentElement named after
    // the node's tag (invalid when there is none).
    void attachToTree (juce::ValueTree& parentElement, int index, const juce::ValueTree& firstOfTag);

    // Takes state from a snapshot element of the same kind (used by undo).
    void copyTreeFrom (juce::ValueTree snapshot);

    void addChild (DataModelBase* child);
    void propagateRoot();
    void clearRoot();

    // Detaches the node from its parent and root (used by containers).
    void detach();

    void setUpdateMode (int mode);
    void setNodeRole (int role);
    void addInvalidationChannel (int channel);
    void addCommitGate (int gate);
    // Remove every occurrence of the value (a unit type may take back a gate its base added).
    void removeInvalidationChannel (int channel);
    void removeCommitGate (int gate);

    bool hasMatchingType (const juce::ValueTree& element) const;

    // hasMatchingType, and the element's "value" names the same type id as the node's: both read
    // by typeIdOf, so "1500", 1500.0 and "01500" are one id.
    bool hasMatchingTypeAndId (const juce::ValueTree& element) const;

    // A unit type id as stored in a "value": a number, or text read as a number (leading blanks,
    // a sign and a fraction allowed; the fraction is dropped). 0 for anything else.
    static int typeIdOf (const juce::var& value);

    // The two commit passes over the subtree; each returns whether the subtree is clean after it.
    bool commitValueChanges();
    bool commitStructureChanges();

    //==============================================================================
    const std::vector<DataModelBase*>& getChildren() const noexcept { return children; }
    DataModelBase* getParent() const noexcept { return parent; }
    DataModelRoot* getRoot() const noexcept { return root; }
    juce::ValueTree& getTree() noexcept { return tree; }
    const juce::ValueTree& getTree() const noexcept { return tree; }
    const juce::Identifier& getTag() const noexcept { return tag; }
    const juce::String& getType() const noexcept { return type; }
    const juce::var& getInitialValue() const noexcept { return initialValue; }
    int getUpdateMode() const noexcept { return updateMode; }
    int getNodeRole() const noexcept { return role; }
    std::uint64_t getSerial() const noexcept { return serial; }
    const std::vector<int>& getInvalidationChannels() const noexcept { return invalidationChannels; }
    const std::vector<int>& getCommitGates() const noexcept { return commitGates; }

    bool isValueDirty() const noexcept { return valueDirty; }
    bool isChildValueDirty() const noexcept { return childValueDirty; }
    bool isStructureDirty() const noexcept { return structureDirty; }
    bool isChildStructureDirty() const noexcept { return childStructureDirty; }

protected:
    // For nodes whose element changes outside setValueVar (containers, composite values).
    void setTree (const juce::ValueTree& newTree) { tree = newTree; }
    void setRoot (DataModelRoot* newRoot) noexcept { root = newRoot; }
    void setParent (DataModelBase* newParent) noexcept { parent = newParent; }
    void markValueDirty() noexcept { valueDirty = true; }
    void markStructureDirty() noexcept { structureDirty = true; }

    // The retire list of the node's document; null while detached, when nothing commits the node
    // on a real-time thread and it may let go of things directly.
    RetireList* getRetireList() const noexcept;

    // Attaches each child to the node's element, as attaching or copying the node ends.
    virtual void attachChildrenToTree();

    // Called from update when the commit cannot finish now without allocating or freeing on the
    // committing thread: the node stays dirty for the pass that called it and is tried again.
    void deferCommit() noexcept;

    std::vector<DataModelBase*> children;

private:
    void recordOwnChange (DataModelBase* recorder, DataModelBase* changed, int changeCode);

    DataModelBase* parent = nullptr;
    DataModelRoot* root = nullptr;
    juce::ValueTree tree;
    juce::Identifier tag;
    juce::String type;
    juce::var initialValue;

    // Separate members, never bitfields: the value pass (audio thread) writes only the value
    // flags and the structure pass (builder thread) only the structure flags, concurrently.
    bool valueDirty = true;
    bool childValueDirty = false;
    bool structureDirty = false;
    bool childStructureDirty = false;

    std::vector<int> commitGates;
    std::vector<int> invalidationChannels;
    int updateMode = UpdateMode::immediate;
    int role = NodeRole::plain;
    std::uint64_t serial = 0;
};
} // namespace tarvex
