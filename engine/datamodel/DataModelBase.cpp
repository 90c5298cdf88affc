/*
 * Base of every data-model node. It binds a node to an element of a juce::ValueTree and tracks
 * which nodes hold uncommitted changes. A change marks the node value- or structure-dirty by its
 * update mode, raises child-dirty flags on every ancestor, and records the change on the channels
 * of the node and of listening ancestors. commitValueChanges and commitStructureChanges then walk
 * down through flagged children only, calling update() on each dirty node once its children and
 * gates allow. Nodes register with DataModelCache on construction and unregister on destruction.
 */
#include "DataModelBase.h"

#include "DataModelCache.h"
#include "DataModelIds.h"
#include "DataModelRoot.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvex
{
namespace
{
// Room reserved for the gate and channel lists, so that the first few additions do not allocate.
constexpr size_t reservedListSize = 8;

void appendOnce (std::vector<int>& list, int value)
{
    // No duplicates are kept, so a channel added twice still gets one record per change.
    if (std::find (list.begin(), list.end(), value) == list.end())
        list.push_back (value);
}

void removeAll (std::vector<int>& list, int value)
{
    // Removes every copy of the value, not just the first.
    list.erase (std::remove (list.begin(), list.end(), value), list.end());
}
} // namespace

DataModelBase::DataModelBase (const juce::Identifier& tagToUse, const juce::String& typeToUse, const juce::var& initial)
    : tag (tagToUse), type (typeToUse), initialValue (initial)
{
    commitGates.reserve (reservedListSize);
    invalidationChannels.reserve (reservedListSize);

    // A node registers only if a cache instance exists; otherwise its serial stays at its default.
    if (auto* cache = DataModelCache::getInstance())
        serial = cache->registerNode (this);
}

DataModelBase::~DataModelBase()
{
    // Owners delete their fixed children before this runs, and each child has unregistered
    // itself: the list may hold freed nodes, whose addresses another node could reuse by now.
    children.clear();

    if (auto* cache = DataModelCache::getInstance())
        cache->unregister (this, true);
}

void DataModelBase::restoreFromTree (const juce::ValueTree&) {}
void DataModelBase::update() {}

bool DataModelBase::canAdoptElement (const juce::ValueTree& element) const
{
    // Adopts only an element with the node's type that also carries a value.
    return hasMatchingType (element) && element.hasProperty (DataModelIds::value);
}

void DataModelBase::createValueTree()
{
    tree = juce::ValueTree (tag);
    tree.setProperty (DataModelIds::type, type, nullptr);
    tree.setProperty (DataModelIds::value, initialValue, nullptr);
}

//==============================================================================
const juce::var& DataModelBase::getValueVar() const
{
    // Falls back to the initial value when there is no tree or no stored value, for example before
    // the node is attached.
    if (tree.isValid())
        if (const auto* value = tree.getPropertyPointer (DataModelIds::value))
            return *value;

    return initialValue;
}

void DataModelBase::setValueVar (const juce::var& newValue)
{
    const ChangeScope scope (ChangeScopeKind::setValue, root);

    if (tree.isValid())
        tree.setProperty (DataModelIds::value, newValue, nullptr);

    // Notifies even without a tree, so an unattached node still becomes dirty and records the
    // change.
    notifyChanged (ChangeCode::valueSet);
}

void DataModelBase::setPropertyVar (const juce::Identifier& attribute, const juce::var& newValue)
{
    const ChangeScope scope (ChangeScopeKind::setProperty, root);

    if (tree.isValid())
        tree.setProperty (attribute, newValue, nullptr);

    // Any property change is reported with the same code as a value change.
    notifyChanged (ChangeCode::valueSet);
}

void DataModelBase::recordOwnChange (DataModelBase* recorder, DataModelBase* changed, int changeCode)
{
    // A node without a root records nothing; otherwise each of its channels gets one record.
    if (auto* recorderRoot = recorder->root)
        for (const int channel : recorder->invalidationChannels)
            recorderRoot->recordChange (channel, recorder, changed, changeCode);
}

void DataModelBase::notifyChanged (int changeCode)
{
    // Silent nodes neither record changes nor mark any flags.
    if (role == NodeRole::silent)
        return;

    recordOwnChange (this, this, changeCode);

    // The change sets exactly one own flag by update mode and clears the other. A structural node
    // ends up structure-dirty only.
    const bool structural = updateMode == UpdateMode::structural;
    valueDirty = ! structural;
    structureDirty = structural;

    // The flags passed upward include this node's child flags, so ancestors hear of anything still
    // dirty below it.
    const bool valueFlag = valueDirty || childValueDirty;
    const bool structureFlag = structureDirty || childStructureDirty;

    // The own flag of an ancestor that hears of the change: value-dirty when neither side is
    // structural, structure-dirty when both are, neither when only one is.
    const auto markHearingAncestor = [structural] (DataModelBase& ancestor)
    {
        const bool ancestorStructural = ancestor.updateMode == UpdateMode::structural;

        if (! ancestorStructural && ! structural)
            ancestor.valueDirty = true;
        else if (ancestorStructural && structural)
            ancestor.structureDirty = true;
    };

    auto* p = parent;

    if (p == nullptr)
        return;

    // Ancestor flags are only ever raised here; they are cleared only by the commit passes.
    p->childValueDirty = p->childValueDirty || valueFlag;
    p->childStructureDirty = p->childStructureDirty || structureFlag;

    // The direct parent records the change if it records its children or is a unit. Higher
    // ancestors record it only when they are units.
    if (p->role == NodeRole::recordsChildren || p->role == NodeRole::unit)
    {
        recordOwnChange (p, this, changeCode);
        markHearingAncestor (*p);
    }

    // Example: a structural parameter two levels under a non-structural unit records on the unit's
    // channels. The unit's own flags stay unchanged, and only its child-structure flag is raised.
    for (auto* a = p->parent; a != nullptr; a = a->parent)
    {
        a->childValueDirty = a->childValueDirty || valueFlag;
        a->childStructureDirty = a->childStructureDirty || structureFlag;

        if (a->role == NodeRole::unit)
        {
            recordOwnChange (a, this, changeCode);
            markHearingAncestor (*a);
        }
    }
}

//==============================================================================
void DataModelBase::attachToTree (juce::ValueTree& parentElement, int index)
{
    // The element to adopt is the first child of the parent that carries this node's tag.
    attachToTree (parentElement, index, parentElement.getChildWithName (tag));
}

void DataModelBase::attachToTree (juce::ValueTree& parentElement, int index, const juce::ValueTree& firstOfTag)
{
    // With no parent element, the node just gets a fresh tree of its own.
    if (! parentElement.isValid())
    {
        createValueTree();
        return;
    }

    const ChangeScope scope (ChangeScopeKind::attach, root);

    bool adopted = false;
    auto existing = firstOfTag;

    if (existing.isValid())
    {
        // Adopting replaces the node's tree with the stored element, so the node takes on the
        // stored value.
        if (canAdoptElement (existing))
        {
            tree = existing; // listeners on the node's tree move with it
            adopted = true;
        }
        else
        {
            // A same-tag element that cannot be adopted is removed, so the node's own element
            // takes its place.
            parentElement.removeChild (existing, nullptr);
        }
    }

    if (! adopted)
    {
        // An existing tree is kept, so a node moved to a new parent keeps its values.
        if (! tree.isValid())
            createValueTree();

        // An element belongs to one parent at a time: take it from its old place first. One that is
        // there already stays: taking it out tells a container that its element went away, and the
        // container drops it while it is being attached (a damaged document can put another
        // element of the same name before it).
        if (auto oldParent = tree.getParent(); oldParent != parentElement)
        {
            if (oldParent.isValid())
                oldParent.removeChild (tree, nullptr);

            parentElement.addChild (tree, index, nullptr);
        }
    }

    // Children attach only after this node's element is settled, so they look for their own
    // elements inside it.
    attachChildrenToTree();
    notifyChanged (ChangeCode::attached);
}

void DataModelBase::attachChildrenToTree()
{
    for (auto* child : children)
        child->attachToTree (tree, -1);
}

void DataModelBase::copyTreeFrom (juce::ValueTree snapshot)
{
    // Containers are never copied. The snapshot must be valid, match this node's type and carry a
    // value.
    if (! snapshot.isValid() || ! hasMatchingType (snapshot) || ! snapshot.hasProperty (DataModelIds::value)
        || type == "container")
        return;

    const ChangeScope scope (ChangeScopeKind::copyFromSnapshot, root);

    tree.copyPropertiesAndChildrenFrom (snapshot, nullptr);
    // Children re-attach after the copy, so each adopts its copied element if it can.
    attachChildrenToTree();

    notifyChanged (ChangeCode::copiedFromSnapshot);
}

//==============================================================================
void DataModelBase::addChild (DataModelBase* child)
{
    // Parent and root change only for a new parent, and the root is passed down only when this
    // node has one.
    if (child->parent != this)
    {
        child->parent = this;

        if (root != nullptr)
        {
            child->root = root;
            child->propagateRoot();
        }
    }

    children.push_back (child);

    // A child that arrives dirty makes this node child-dirty, so the next commit pass reaches it.
    childValueDirty = childValueDirty || child->valueDirty || child->childValueDirty;
    childStructureDirty = childStructureDirty || child->structureDirty || child->childStructureDirty;
}

void DataModelBase::propagateRoot()
{
    for (auto* child : children)
    {
        child->root = root;
        child->propagateRoot();
    }
}

void DataModelBase::clearRoot()
{
    // Roots are cleared from the bottom up; the child lists stay intact.
    for (auto* child : children)
    {
        child->clearRoot();
        child->root = nullptr;
    }
}

void DataModelBase::detach()
{
    parent = nullptr;

    if (root != nullptr)
    {
        clearRoot();
        root = nullptr;
    }
}

RetireList* DataModelBase::getRetireList() const noexcept
{
    // Null when the node is not under a root.
    return root != nullptr ? &root->getRetireList() : nullptr;
}

void DataModelBase::deferCommit() noexcept
{
    // Called from update(), this raises the flag again so the node stays dirty for the next pass;
    // the flag raised depends on the update mode.
    if (updateMode == UpdateMode::structural)
        structureDirty = true;
    else
        valueDirty = true;
}

//==============================================================================
void DataModelBase::setUpdateMode (int mode)
{
    updateMode = mode;

    // Pending dirtiness moves to the flag that matches the new mode, so a change made before the
    // switch is still committed. A value-dirty node made structural becomes structure-dirty.
    if (mode == UpdateMode::structural && valueDirty)
    {
        valueDirty = false;
        structureDirty = true;
    }
    else if ((mode == UpdateMode::immediate || mode == UpdateMode::afterChildren) && structureDirty)
    {
        structureDirty = false;
        valueDirty = true;
    }
}

void DataModelBase::setNodeRole (int newRole)
{
    role = newRole;

    // A node that starts recording its children takes on their pending changes as its own.
    if (newRole == NodeRole::recordsChildren)
    {
        valueDirty = valueDirty || childValueDirty;
        structureDirty = structureDirty || childStructureDirty;
    }
    else if (newRole == NodeRole::silent)
    {
        // Only the own flags are dropped; child flags stay, so the passes still reach dirty
        // children.
        valueDirty = false;
        structureDirty = false;
    }
}

void DataModelBase::addInvalidationChannel (int channel) { appendOnce (invalidationChannels, channel); }
void DataModelBase::addCommitGate (int gate) { appendOnce (commitGates, gate); }
void DataModelBase::removeInvalidationChannel (int channel) { removeAll (invalidationChannels, channel); }
void DataModelBase::removeCommitGate (int gate) { removeAll (commitGates, gate); }

bool DataModelBase::hasMatchingType (const juce::ValueTree& element) const
{
    // Types are compared as text.
    return element.isValid() && element.hasProperty (DataModelIds::type)
        && element.getProperty (DataModelIds::type).toString() == type;
}

bool DataModelBase::hasMatchingTypeAndId (const juce::ValueTree& element) const
{
    return hasMatchingType (element) && element.hasProperty (DataModelIds::value)
        && typeIdOf (element.getProperty (DataModelIds::value)) == typeIdOf (getValueVar());
}

int DataModelBase::typeIdOf (const juce::var& value)
{
    // Read safely: a stored document may hold any text here.
    const auto text = value.toString();
    // Text is read with parseNumber, and text that cannot be parsed counts as 0; any other var is
    // converted to double.
    const double number = value.isString() ? parseNumber ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }).value_or (0.0)
                                           : static_cast<double> (value);

    // Magnitudes at or beyond the int maximum, infinities and NaN all give 0. Otherwise the cast
    // truncates toward zero, so 42.9 gives 42.
    if (! (std::abs (number) < (double) std::numeric_limits<int>::max())) // also NaN
        return 0;

    return static_cast<int> (number);
}

//==============================================================================
bool DataModelBase::commitValueChanges()
{
    // A clean subtree returns at once, without visiting any children.
    if (! valueDirty && ! childValueDirty)
        return true;

    bool someChildDirty = false;

    if (childValueDirty)
    {
        // Every child is visited, even after one reports it is still dirty.
        for (auto* child : children)
            if (! child->commitValueChanges())
                someChildDirty = true;

        childValueDirty = someChildDirty;
    }

    if (valueDirty)
    {
        // Unless its mode is immediate, a dirty node waits while any child stays dirty.
        const bool waitsForChildren = someChildDirty && updateMode != UpdateMode::immediate;

        if (! waitsForChildren)
        {
            bool gatesOpen = true;

            if (root != nullptr)
            {
                // Every gate must pass, and the first closed one leaves the node dirty. A node
                // without a root has no gates checked.
                for (const int gate : commitGates)
                {
                    if (! root->passGate (gate))
                    {
                        gatesOpen = false;
                        break;
                    }
                }
            }

            if (gatesOpen)
            {
                // The flag is cleared before update(), so a deferCommit inside update() can raise
                // it again.
                valueDirty = false;
                update(); // may call deferCommit
            }
        }
    }

    // True only when this node and everything below it are committed.
    return ! valueDirty && ! childValueDirty;
}

bool DataModelBase::commitStructureChanges()
{
    if (! structureDirty && ! childStructureDirty)
        return true;

    // The structure pass does not wait for children or gates.
    if (childStructureDirty)
    {
        bool someChildDirty = false;

        for (auto* child : children)
            if (! child->commitStructureChanges())
                someChildDirty = true;

        childStructureDirty = someChildDirty;
    }

    if (structureDirty)
    {
        // As in the value pass, the flag is cleared first so that update() can defer the commit.
        structureDirty = false;
        update(); // may call deferCommit
    }

    return ! structureDirty && ! childStructureDirty;
}
} // namespace tarvex
