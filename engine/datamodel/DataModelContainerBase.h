#pragma once

#include "DataModelContainableBase.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace tarvex
{
// A variable list of document elements. The live list (the node's children) follows the
// container's element at once, whoever edits it; the committed list is what the runtime reads and
// catches up with the live list in the commit pass of the container's update mode.
//
// The container holds one reference to each element while it is in either list. An element that
// leaves the live list is detached and unregistered at once but stays alive while the committed
// list holds it; the commit then hands that reference to the document's retire list, so no commit
// pass ever deletes an element.
//
// Only the first child element with a given name has a node: document nodes find their elements
// by name, so a second one would share the first one's element.
class DataModelContainerBase : public DataModelBase,
                               public juce::ChangeBroadcaster,
                               public juce::ValueTree::Listener
{
public:
    static constexpr size_t reservedElements = 256;

    DataModelContainerBase (const juce::Identifier& tag, const juce::String& containedType);
    ~DataModelContainerBase() override;

    // The structure commit: the committed list becomes the live list.
    void update() override;

    void createValueTree() override;

    // Makes the node for a child element of this container's element; null when it has none (an
    // unknown type id, for example).
    virtual DataModelContainableBase::Ptr createElement (const juce::ValueTree& source) = 0;

    //==============================================================================
    // Adds an element made in memory at the end; ignored when it is already in the live list.
    // Refused (false) for null and for an element that still belongs to another node: taking it
    // from there would let its old container release it while it is being attached here.
    bool addElement (DataModelContainableBase* element);

    // Stores the selected index (-1 when outside the live list) without a scope or notification.
    void setSelectedIndex (int index);
    int getSelectedIndex() const;

    int getNumElements() const noexcept { return (int) children.size(); }
    DataModelContainableBase* getElement (int liveIndex) const noexcept;
    const std::vector<DataModelContainableBase*>& getCommittedElements() const noexcept { return committedElements; }
    const juce::String& getContainedType() const noexcept { return containedType; }

    //==============================================================================
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeRedirected (juce::ValueTree& element) override;

protected:
    // Called after each completed structure commit, for the typed committed list.
    virtual void committedElementsChanged() {}

    void attachChildrenToTree() override;

private:
    static DataModelContainableBase* asElement (DataModelBase* node) noexcept;

    bool isCommitted (const DataModelContainableBase* element) const;
    bool hasLiveElementTagged (const juce::Identifier& tag) const;
    bool claimsElement (const juce::ValueTree& child) const;
    void attachElement (DataModelContainableBase& element, int index);
    void attachElement (DataModelContainableBase& element, int index, const juce::ValueTree& firstOfTag);
    void insertLive (DataModelContainableBase& element);
    void sortLiveByElementOrder();
    void writeSelectedIndex (int index);

    juce::String containedType;
    std::vector<DataModelContainableBase*> committedElements;
    bool suppressTreeEcho = false;

    // Scratch lists of the commit and the redirect handling, sized once.
    std::vector<DataModelContainableBase*> dropped, removedCommitted, removedUncommitted, newLive;
    std::vector<juce::ValueTree> incoming; // the new element's children, read before any is attached
};
} // namespace tarvex
