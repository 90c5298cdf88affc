/*
 * Builds the document side of a unit. Each constructor adds a name and a UUID as its first two
 * children, and the unit registers modulation targets in order, telling each its index. Runtime
 * units live in a fixed array of four slots filled from the front: resizeRuntimeInstances creates
 * or drops them, the destructor empties the array, and getRuntimeInstance maps a voice to a slot.
 * restoreChildrenFrom hands a stored element's children to the matching children by tag.
 */
#include "DataModelUnitBase.h"

#include "DataModelIds.h"
#include "DataModelModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include <algorithm>

namespace tarvex
{
// A bus unit is built on the empty tree with type id 0, and is itself silent and structural
// instead of afterChildren and unit.
DataModelUnitBase::DataModelUnitBase()
    : DataModelContainableBase ("unit", 0, emptyTree()),
      name (std::make_unique<DataModelString> ("name", juce::String())),
      uuid (std::make_unique<DataModelUuid> ("uuid", juce::Uuid()))
{
    name->setNodeRole (NodeRole::silent);
    uuid->setUpdateMode (UpdateMode::structural);
    addChild (name.get());
    addChild (uuid.get());

    setUpdateMode (UpdateMode::structural);
    setNodeRole (NodeRole::silent);
}

DataModelUnitBase::DataModelUnitBase (const juce::String& nodeType, int typeId, const juce::ValueTree& source)
    : DataModelContainableBase (nodeType, typeId, source),
      name (std::make_unique<DataModelString> ("name", juce::String())),
      uuid (std::make_unique<DataModelUuid> ("uuid", juce::Uuid()))
{
    setUpdateMode (UpdateMode::afterChildren);
    setNodeRole (NodeRole::unit);

    name->setNodeRole (NodeRole::silent);
    uuid->setUpdateMode (UpdateMode::structural);
    addChild (name.get());
    addChild (uuid.get());
}

DataModelUnitBase::~DataModelUnitBase()
{
    // Releases every runtime unit in the destructor body, before any member or base part is
    // destroyed.
    resizeRuntimeInstances (0);
}

bool DataModelUnitBase::canAdoptElement (const juce::ValueTree& element) const
{
    return hasMatchingTypeAndId (element);
}

//==============================================================================
double DataModelUnitBase::getLatencySamples (double sampleRate) const
{
    // Milliseconds to samples: 5 ms at 48000 Hz gives 5 * 0.001 * 48000 = 240 samples.
    return getLatencyMs() * 0.001 * sampleRate;
}

// Defaults for units that do not override them: two channels on every port and no connection code.
int DataModelUnitBase::getInputPortChannels (int) const { return 2; }
int DataModelUnitBase::getOutputPortChannels (int) const { return 2; }
int DataModelUnitBase::getInputConnection (int) const { return PortConnection::none; }
int DataModelUnitBase::getOutputConnection (int) const { return PortConnection::none; }

//==============================================================================
void DataModelUnitBase::addModTarget (DataModelModTargetBase* target)
{
    addChild (target);
    // The index is the list's size before the append, so the first target gets 0 and the second 1;
    // the list does not own the targets.
    target->setOwner (this, (int) modTargets.size());
    modTargets.push_back (target);
}

void DataModelUnitBase::appendModTargetsTo (std::vector<DataModelModTargetBase*>& dest) const
{
    dest.insert (dest.end(), modTargets.begin(), modTargets.end());
}

DataModelModTargetBase* DataModelUnitBase::findModTargetByUuid (const juce::Uuid& uuidToFind) const
{
    // Searches in registration order; the first target with a matching UUID wins, and the result
    // is null when none matches.
    const auto found = std::find_if (modTargets.begin(), modTargets.end(), [&uuidToFind] (const auto* target)
    {
        return target->getUuidValue().getUuid() == uuidToFind;
    });

    return found != modTargets.end() ? *found : nullptr;
}

//==============================================================================
void DataModelUnitBase::resizeRuntimeInstances (int n)
{
    // Requests are clamped to 0..4, so n = 6 creates at most four units and n = -1 drops them all.
    const int wanted = std::clamp (n, 0, maxRuntimeInstances);

    while (numRuntimeInstances < wanted)
    {
        auto instance = createSynthUnit();

        // A null from createSynthUnit stops the growth, leaving the count at the units made so
        // far.
        if (instance == nullptr)
            break;

        runtimeInstances[(size_t) numRuntimeInstances++] = std::move (instance);
    }

    // Removes from the highest index down, so slots 0..count-1 stay filled.
    while (numRuntimeInstances > wanted)
        runtimeInstances[(size_t) --numRuntimeInstances].reset();
}

SynthUnitBase* DataModelUnitBase::getRuntimeInstance (int voice) const noexcept
{
    // A shared unit answers every voice, even an out-of-range one, from slot 0, which is null
    // while no units exist.
    if (isSharedAcrossVoices())
        return runtimeInstances[0].get();

    return voice >= 0 && voice < numRuntimeInstances ? runtimeInstances[(size_t) voice].get() : nullptr;
}

//==============================================================================
void DataModelUnitBase::restoreChildrenFrom (const juce::ValueTree& source, std::initializer_list<const char*> keptTags)
{
    // Only an element of the same type and id is taken over; otherwise nothing is restored.
    if (! hasMatchingTypeAndId (source))
        return;

    const auto isKept = [&keptTags] (const juce::Identifier& tag)
    {
        // The UUID child is always skipped, so a restored unit keeps its own UUID.
        return tag == juce::StringRef ("uuid")
            || std::any_of (keptTags.begin(), keptTags.end(), [&tag] (const char* kept) { return tag == juce::StringRef (kept); });
    };

    // A child whose tag has no element in the source keeps its state; otherwise it restores from
    // the first source child of that name.
    for (auto* child : children)
        if (! isKept (child->getTag()))
            if (const auto element = source.getChildWithName (child->getTag()); element.isValid())
                child->restoreFromTree (element);
}
} // namespace tarvex
