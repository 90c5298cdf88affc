#include "DataModelContainerBase.h"

#include "DataModelCache.h"
#include "DataModelIds.h"
#include "DataModelRoot.h"
#include "ElementsByName.h"
#include "RetireList.h"

#include <algorithm>
#include <unordered_set>

namespace tarvex
{
namespace
{
void unregisterSubtree (DataModelBase* node)
{
    if (auto* cache = DataModelCache::getInstance())
        cache->unregister (node, true);
}

template <typename List, typename Value>
bool contains (const List& list, const Value& value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

using ElementSet = std::unordered_set<const DataModelContainableBase*>;
} // namespace

DataModelContainerBase::DataModelContainerBase (const juce::Identifier& tag, const juce::String& contained)
    : DataModelBase (tag, "container", -1), containedType (contained)
{
    for (auto* list : { &committedElements, &dropped, &removedCommitted, &removedUncommitted, &newLive })
        list->reserve (reservedElements);

    incoming.reserve (reservedElements);
    children.reserve (reservedElements);

    DataModelContainerBase::createValueTree();
    notifyChanged (ChangeCode::valueSet);
    getTree().addListener (this);
}

DataModelContainerBase::~DataModelContainerBase()
{
    getTree().removeListener (this);

    const ElementSet committed (committedElements.begin(), committedElements.end());

    for (auto* node : children)
    {
        auto* element = asElement (node);
        unregisterSubtree (element);
        element->detach();

        if (committed.count (element) == 0)
            element->decReferenceCount();
    }

    children.clear();

    for (auto* element : committedElements)
        element->decReferenceCount();
}

void DataModelContainerBase::createValueTree()
{
    DataModelBase::createValueTree();
    setPropertyVar (DataModelIds::containedtype, containedType);
}

DataModelContainableBase* DataModelContainerBase::asElement (DataModelBase* node) noexcept
{
    return static_cast<DataModelContainableBase*> (node); // the live list holds elements only
}

DataModelContainableBase* DataModelContainerBase::getElement (int liveIndex) const noexcept
{
    return juce::isPositiveAndBelow (liveIndex, children.size()) ? asElement (children[(size_t) liveIndex]) : nullptr;
}

bool DataModelContainerBase::isCommitted (const DataModelContainableBase* element) const
{
    return contains (committedElements, element);
}

bool DataModelContainerBase::hasLiveElementTagged (const juce::Identifier& tag) const
{
    return std::any_of (children.begin(), children.end(), [&tag] (const DataModelBase* n) { return n->getTag() == tag; });
}

bool DataModelContainerBase::claimsElement (const juce::ValueTree& child) const
{
    return getTree().getChildWithName (child.getType()) == child;
}

//==============================================================================
void DataModelContainerBase::update()
{
    auto* retireList = getRetireList();

    dropped.clear();

    for (auto* element : committedElements)
        if (element->getParent() != this)
            dropped.push_back (element);

    if (! dropped.empty() && retireList != nullptr && ! retireList->reserve ((int) dropped.size()))
    {
        deferCommit(); // nothing changes until the message thread has made room
        return;
    }

    for (auto* element : dropped)
    {
        if (retireList != nullptr)
            retireList->retire (element);
        else
            element->decReferenceCount();
    }

    committedElements.clear();

    for (auto* node : children)
        committedElements.push_back (asElement (node));

    committedElementsChanged();
}

//==============================================================================
void DataModelContainerBase::attachElement (DataModelContainableBase& element, int index)
{
    attachElement (element, index, getTree().getChildWithName (element.getTag()));
}

void DataModelContainerBase::attachElement (DataModelContainableBase& element, int index, const juce::ValueTree& firstOfTag)
{
    // The container's own insertions must not come back as additions by someone else.
    const juce::ScopedValueSetter<bool> echo (suppressTreeEcho, true);
    element.attachToTree (getTree(), index, firstOfTag);
}

void DataModelContainerBase::attachChildrenToTree()
{
    // One look-up table serves every element: attaching one edits at most the children of its own
    // name. A name met again (two nodes that took one element) is looked up anew.
    const ElementsByName firstByName (getTree());
    IdentifierSet attached;

    for (auto* node : children)
    {
        const auto& tag = node->getTag();
        node->attachToTree (getTree(), -1, attached.insert (tag).second ? firstByName[tag] : getTree().getChildWithName (tag));
    }
}

void DataModelContainerBase::insertLive (DataModelContainableBase& element)
{
    // One reference covers both lists: an element taken out and put back before the commit
    // dropped it still has it.
    if (! isCommitted (&element))
        element.incReferenceCount();

    addChild (&element);
    sortLiveByElementOrder();
}

void DataModelContainerBase::sortLiveByElementOrder()
{
    // The live nodes of each tag in live order: the first one, and from each the next one.
    const size_t count = children.size();
    IdentifierMap<size_t> firstOfTag;
    firstOfTag.reserve (count);
    std::vector<size_t> nextOfTag (count, count);

    for (size_t i = count; i-- > 0;)
    {
        if (const auto [entry, added] = firstOfTag.try_emplace (children[i]->getTag(), i); ! added)
        {
            nextOfTag[i] = entry->second;
            entry->second = i;
        }
    }

    // Nodes whose element the container's element does not hold come first, in their order; the
    // others follow their elements.
    std::vector<bool> placed (count, false);
    std::vector<DataModelBase*> following;
    following.reserve (count);

    for (const auto& child : getTree())
    {
        if (const auto found = firstOfTag.find (child.getType()); found != firstOfTag.end())
        {
            for (auto i = found->second; i < count; i = nextOfTag[i])
            {
                if (children[i]->getTree() == child)
                {
                    placed[i] = true;
                    following.push_back (children[i]);
                }
            }
        }
    }

    size_t front = 0;

    for (size_t i = 0; i < count; ++i)
        if (! placed[i])
            children[front++] = children[i];

    std::copy (following.begin(), following.end(), children.begin() + (std::ptrdiff_t) front);
}

bool DataModelContainerBase::addElement (DataModelContainableBase* element)
{
    if (element == nullptr)
        return false;

    if (contains (children, element))
        return true;

    if (element->getParent() != nullptr)
        return false;

    // Attaching takes the element's tree from any old parent element, whose listeners may drop
    // their references to the element: it must outlive that.
    const DataModelContainableBase::Ptr keepAlive (element);

    {
        const ChangeScope scope (ChangeScopeKind::addElement, getRoot());
        attachElement (*element, -1);
        insertLive (*element);
        notifyChanged (ChangeCode::elementsAdded);
    }

    sendChangeMessage();
    return true;
}

int DataModelContainerBase::getSelectedIndex() const
{
    return (int) getValueVar();
}

void DataModelContainerBase::writeSelectedIndex (int index)
{
    getTree().setProperty (DataModelIds::value, index, nullptr);
}

void DataModelContainerBase::setSelectedIndex (int index)
{
    if (index == getSelectedIndex())
        return;

    writeSelectedIndex (juce::isPositiveAndBelow (index, children.size()) ? index : -1);
}

//==============================================================================
void DataModelContainerBase::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != getTree() || suppressTreeEcho)
        return;

    const ChangeScope scope (ChangeScopeKind::addElement, getRoot());

    // A second child of an existing name stays without a node.
    if (! claimsElement (child) || hasLiveElementTagged (child.getType()))
        return;

    const auto element = createElement (child);

    if (element == nullptr)
        return;

    attachElement (*element, parent.indexOf (child));
    insertLive (*element);
    notifyChanged (ChangeCode::elementsAdded);
    sendChangeMessage();
}

void DataModelContainerBase::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != getTree())
        return;

    const ChangeScope scope (ChangeScopeKind::removeElement, getRoot());

    const auto found = std::find_if (children.begin(), children.end(), [&child] (const DataModelBase* n) { return n->getTree() == child; });

    if (found == children.end())
        return;

    const int index = (int) std::distance (children.begin(), found);
    auto* element = asElement (*found);
    const bool committed = isCommitted (element);

    children.erase (found);
    element->detach();

    const int selected = getSelectedIndex();
    const int count = getNumElements();

    if (selected == index && index >= count)
        writeSelectedIndex (count - 1);
    else if (selected > index)
        writeSelectedIndex (std::max (selected - 1, -1));

    unregisterSubtree (element);
    notifyChanged (ChangeCode::elementsRemoved);

    if (! committed)
        element->decReferenceCount(); // never seen by a reader: it goes now

    sendChangeMessage();
}

void DataModelContainerBase::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent != getTree())
        return;

    {
        const ChangeScope scope (ChangeScopeKind::reorderElements, getRoot());
        sortLiveByElementOrder();
        notifyChanged (ChangeCode::elementsReordered);
    }

    sendChangeMessage();
}

void DataModelContainerBase::valueTreeRedirected (juce::ValueTree& element)
{
    if (element != getTree())
        return;

    removedCommitted.clear();
    removedUncommitted.clear();
    newLive.clear();

    bool created = false, moved = false;

    {
        const ChangeScope scope (ChangeScopeKind::redirectElement, getRoot());
        const auto& containerElement = getTree();

        // Looked up by name once each below. Attaching a kept node edits nothing here, and a new
        // node edits at most the children of its own name, which no later step looks up again.
        const ElementsByName firstByName (containerElement);
        const ElementSet committed (committedElements.begin(), committedElements.end());

        // Keep the elements the new element still names with their kind; set the others aside.
        IdentifierMap<size_t> keptAt;

        for (size_t i = 0; i < children.size(); ++i)
        {
            auto* e = asElement (children[i]);
            const auto firstOfTag = firstByName[e->getTag()];

            // A unit keeps only an element of its own type id; another one gets a new node below.
            if (e->canAdoptElement (firstOfTag))
            {
                attachElement (*e, -1, firstOfTag);
                keptAt.emplace (e->getTag(), i);
            }
            else
            {
                e->detach();
                (committed.count (e) != 0 ? removedCommitted : removedUncommitted).push_back (e);
            }
        }

        // The new live list in the new element's order: kept elements where their element is,
        // new nodes for the other children. Attaching a new node may edit the container's
        // element, so its children are listed first.
        incoming.clear();

        for (const auto& child : containerElement)
            incoming.push_back (child);

        IdentifierSet named; // the tags of newLive

        for (const auto& child : incoming)
        {
            const auto name = child.getType();

            // A name already given a node here stays with it: attaching a node that could not take
            // its damaged element over replaces that element, and a later one of the same name
            // becomes the first, which would give the name a second node.
            if (firstByName[name] != child || named.count (name) != 0)
                continue;

            if (const auto kept = keptAt.find (name); kept != keptAt.end())
            {
                moved = moved || kept->second != newLive.size();
                newLive.push_back (asElement (children[kept->second]));
                named.insert (name);
                continue;
            }

            if (const auto fresh = createElement (child))
            {
                const auto& tag = fresh->getTag();
                attachElement (*fresh, -1, tag == name ? child : containerElement.getChildWithName (tag));
                fresh->incReferenceCount();
                newLive.push_back (fresh.get());
                named.insert (tag);
                created = true;
            }
        }

        incoming.clear();
        children.clear();

        for (auto* e : newLive)
            addChild (e);

        if (getSelectedIndex() >= getNumElements())
            writeSelectedIndex (-1);

        for (auto* e : removedCommitted)
            unregisterSubtree (e);

        for (auto* e : removedUncommitted)
            unregisterSubtree (e);

        const bool removed = ! removedCommitted.empty() || ! removedUncommitted.empty();

        if (created)
            notifyChanged (removed ? ChangeCode::elementsRedirected : ChangeCode::elementsAdded);
        else if (removed)
            notifyChanged (ChangeCode::elementsRemoved);
        else if (moved)
            notifyChanged (ChangeCode::elementsReordered);
    }

    for (auto* e : removedUncommitted)
        e->decReferenceCount();

    sendChangeMessage();
}
} // namespace tarvex
