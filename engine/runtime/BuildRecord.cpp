/*
 * Fills a BuildRecord from the working runtime state. registerUnits empties the lists and maps and
 * refuses a state with a missing bus. It then registers every source, device and bus with its
 * latency and modulation targets, indexes units and targets by committed UUID, and compares the
 * working and staged states to list added and removed units. findUnit and findModTarget answer
 * from those maps. The flags are kept apart: clearUnits leaves them, and only clearFlags resets
 * them.
 */
#include "BuildRecord.h"

#include "RuntimeState.h"
#include "datamodel/DataModelModTargetBase.h"

#include <algorithm>

namespace tarvex
{
namespace
{
    template <typename Value>
    Value* findIn (const std::unordered_map<juce::Uuid, Value*>& map, const juce::Uuid& uuid)
    {
        const auto found = map.find (uuid);
        return found != map.end() ? found->second : nullptr;
    }

    // Sources come before devices. That order, followed by the buses, becomes the order of
    // allUnits that later stages walk.
    template <typename Function>
    void forEachUnitOf (const RuntimeState& state, Function&& function)
    {
        for (const auto& source : state.modulationSources)
            function (*source);

        for (const auto& device : state.devices)
            function (*device);
    }
} // namespace

void BuildRecord::clearUnits()
{
    for (auto* list : { &sharedUnits, &perVoiceUnits, &allUnits, &removedUnits, &addedUnits })
        list->clear();

    voiceEnvelopeSource = nullptr;
    modTargets.clear();
    edges.clear();
    delayGroups.clear();
    unitsByUuid.clear();
    targetOwnersByUuid.clear();
    targetsByUuid.clear();
}

void BuildRecord::clearFlags() noexcept
{
    rateChanged = unitsChanged = channelsChanged = latencyModeNeedsSilence = ringsResized = latencyChanged = false;
}

//==============================================================================
bool BuildRecord::registerUnits (const RuntimeState& working, RuntimeState& staged)
{
    clearUnits();

    const std::initializer_list<DataModelUnitBase*> singleBuses { working.stereoInBus, working.sideChainInBus,
                                                                  working.auditionOutBus, working.stereoOutBus,
                                                                  working.voiceMainBus };

    const auto isMissing = [] (const DataModelUnitBase* bus) { return bus == nullptr; };

    // This is checked after clearUnits and before any unit is registered, so a missing bus leaves
    // every list and map empty.
    if (std::any_of (singleBuses.begin(), singleBuses.end(), isMissing)
        || std::any_of (working.mixBuses.begin(), working.mixBuses.end(), isMissing))
        return false;

    forEachUnitOf (working, [this, &working] (DataModelUnitBase& unit) { registerUnit (unit, working.engineRate); });

    for (auto* bus : singleBuses)
        registerUnit (*bus, working.engineRate);

    for (auto* bus : working.mixBuses)
        registerUnit (*bus, working.engineRate);

    // The buses and the voice envelope source. Every voice ends through its envelope: a document
    // without one gets no graph.
    staged.copyUnitPointersFrom (working);
    voiceEnvelopeSource = working.voiceEnvelopeSource;

    // When this fails, the units are already registered and the staged state already holds the
    // copied pointers; no differences are listed.
    if (voiceEnvelopeSource == nullptr)
        return false;

    for (auto* target : modTargets)
    {
        target->modulated = false;
        // Both maps are keyed by the committed UUID. When two targets share a UUID the later one
        // wins, as unitsByUuid does in registerUnit.
        targetsByUuid[target->getUuidValue().committedValue] = target;
        targetOwnersByUuid[target->getUuidValue().committedValue] = target->getOwner();
    }

    listDifferences (working, staged);
    return true;
}

void BuildRecord::registerUnit (DataModelUnitBase& unit, double engineRate)
{
    auto& fields = unit.buildRecord;
    fields.clear();
    fields.latency = unit.getLatencySamples (engineRate);

    unit.appendModTargetsTo (modTargets);
    (unit.isSharedAcrossVoices() ? sharedUnits : perVoiceUnits).push_back (&unit);
    allUnits.push_back (&unit);
    unitsByUuid[unit.getUuidValue().committedValue] = &unit;
}

void BuildRecord::listDifferences (const RuntimeState& working, const RuntimeState& staged)
{
    // These marks are set after registerUnit has run fields.clear() on every working unit. Only
    // sources and devices take part, so buses never appear as added or removed. Example: staged
    // {A, B}, working {B, C}. A keeps newUnitMark 0 and is removed; B carries both marks; C gets
    // no previousBuildMark 1 from this pass and is added when it reads 0.
    forEachUnitOf (staged, [] (DataModelUnitBase& unit)
    {
        unit.buildRecord.previousBuildMark = 1;
        unit.buildRecord.newUnitMark = 0;
    });

    forEachUnitOf (working, [] (DataModelUnitBase& unit) { unit.buildRecord.newUnitMark = 1; });

    forEachUnitOf (staged, [this] (DataModelUnitBase& unit)
    {
        if (unit.buildRecord.newUnitMark == 0)
            removedUnits.push_back (&unit);
    });

    forEachUnitOf (working, [this] (DataModelUnitBase& unit)
    {
        if (unit.buildRecord.previousBuildMark == 0)
            addedUnits.push_back (&unit);
    });
}

//==============================================================================
DataModelUnitBase* BuildRecord::findUnit (const juce::Uuid& uuid) const
{
    return findIn (unitsByUuid, uuid);
}

DataModelModTargetBase* BuildRecord::findModTarget (const juce::Uuid& uuid) const
{
    return findIn (targetsByUuid, uuid);
}
} // namespace tarvex
