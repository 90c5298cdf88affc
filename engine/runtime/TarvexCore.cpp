/*
 * Implements the engine facade over one TarvexInstance. loadDocument parses the stored bytes into
 * documentTree, attaches the data model to it, reads the document's control values, and records
 * the count of built-in sources and the flat list of modulation targets; the look-ups and
 * addMacroControl then index into that record. addMacroControl appends a source and an assignment
 * to the document and republishes the macro controls, which setMacroValue writes on the audio
 * thread. process copies the host's live values and metering flag into the data model before the
 * runtime runs the block, and the lifecycle calls pass straight to the runtime.
 */
#include "TarvexCore.h"

#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/ModSourceFactory.h"
#include "datamodel/DataModelIds.h"
#include "datamodel/EngineDocumentFormat.h"
#include "datamodel/NumberText.h"
#include "datamodel/TarvexDataModel.h"

#include <algorithm>
#include <cmath>

namespace tarvexlib::TarvexCore
{
namespace
{
    using namespace tarvex;

    // Type id under which createModSource builds the sources that addMacroControl adds.
    constexpr int coreMacroTypeId = 100000;

    // Stored control values are 0..1; anything else, a NaN too, is brought into that range.
    float unitRange (double value) noexcept
    {
        const auto v = (float) value;
        // NaN fails v > 0 and so gives 0; for example 1.7 gives 1 and -0.2 gives 0.
        return v > 0.0f ? std::min (v, 1.0f) : 0.0f;
    }

    // The field of a control value by its "PARAM" id, or null ("drywet" is not stored as such).
    float* hostValueFor (HostValues& values, const juce::String& id)
    {
        // Matches "macro0" up to "macro" plus numMacros - 1; any other macro number falls through
        // to null, and the caller ignores it.
        for (int i = 0; i < HostValues::numMacros; ++i)
            if (id == "macro" + juce::String (i))
                return &values.macro[(size_t) i];

        if (id == "trgthreshoff") return &values.triggerOffThreshold;
        if (id == "trgthreshon")  return &values.triggerOnThreshold;
        if (id == "outvol")       return &values.outputGain;
        return nullptr;
    }

    // The control values a stored document asks for: its "PARAM" elements over the defaults. A
    // dry/wet value x becomes dry min(2 - 2x, 1) and wet min(2x, 1).
    HostValues readDocumentHostValues (const juce::ValueTree& outer)
    {
        static const juce::Identifier paramTag ("PARAM"), idKey ("id");

        HostValues values;
        // With no "drywet" element dryWet stays 1, giving dry min(0, 1) = 0 and wet min(2, 1) = 1.
        float dryWet = 1.0f;

        for (const auto& element : outer)
        {
            // An element without a value leaves its default untouched; when an id repeats, the
            // last element read wins.
            if (! element.hasType (paramTag) || ! element.hasProperty (DataModelIds::value))
                continue;

            const auto id = element[idKey].toString();
            const float v = unitRange (numberOf (element[DataModelIds::value]));

            if (id == "drywet")
                dryWet = v;
            else if (auto* field = hostValueFor (values, id))
                *field = v;
        }

        // For example, dryWet 0.25 gives dry min(1.5, 1) = 1 and wet 0.5, and dryWet 0.5 gives 1
        // for both.
        values.dryGain = std::min (2.0f - 2.0f * dryWet, 1.0f);
        values.wetGain = std::min (2.0f * dryWet, 1.0f);
        return values;
    }

    // The index of the first unit of a container that is of the kind and has the name.
    template <typename Unit>
    int findUnitByName (const DataModelContainerBase& container, const juce::String& name)
    {
        for (int i = 0; i < container.getNumElements(); ++i)
            if (const auto* unit = dynamic_cast<const Unit*> (container.getElement (i)); unit != nullptr && unit->getNameValue().valueEquals (name))
                return unit->getIndexInContainer();

        return -1;
    }

    void publishMacroControls (TarvexInstance& instance)
    {
        // Passing the built-in count limits the published controls to the sources after the
        // document's own.
        instance.macroControls.publish (instance.dataModel->getModSources(), instance.builtInModSourceCount);
    }
} // namespace

//==============================================================================
bool loadDocument (InstanceHolder& holder, const void* data, size_t sizeInBytes)
{
    auto& instance = *holder;

    // On failure this returns before the data model, host values or indices are touched.
    if (! tarvex::loadDocumentTree (instance.documentTree, data, sizeInBytes))
        return false;

    auto& document = *instance.dataModel;
    document.attachToTree (instance.documentTree, -1);

    instance.documentHostValues = readDocumentHostValues (instance.documentTree);
    // Counted before any addMacroControl call, so every source added later counts as host-driven;
    // lastBuiltInModSourceIndex is -1 when the document has no sources.
    instance.builtInModSourceCount = document.getModSources().getNumElements();
    instance.lastBuiltInModSourceIndex = instance.builtInModSourceCount - 1;
    // This list fixes the indices that findModTargetIndex returns and addMacroControl takes until
    // the next load.
    instance.modTargets = document.getAllModTargets();
    // Must come after the count above, which publish reads.
    publishMacroControls (instance);
    return true;
}

void prepare (InstanceHolder& holder, double sampleRate, int blockSize, int mainChannels, int sideChainChannels, bool nonRealtime)
{
    holder->runtime->prepare (sampleRate, blockSize, mainChannels, sideChainChannels, nonRealtime);
}

void release (InstanceHolder& holder)
{
    holder->runtime->release();
}

void reset (InstanceHolder& holder)
{
    holder->runtime->requestReset();
}

void setNonRealtime (InstanceHolder& holder, bool nonRealtime)
{
    holder->runtime->setNonRealtime (nonRealtime);
}

void process (InstanceHolder& holder, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto& instance = *holder;
    // The whole struct is copied each block, so liveHostValues, not documentHostValues, decides
    // what the document sees.
    instance.dataModel->hostValues = instance.liveHostValues;
    instance.dataModel->meteringRequested = instance.meteringRequested;
    instance.runtime->process (buffer, midi, instance.bpm, instance.isPlaying, instance.ppqPosition);
}

int getOfflineWaitsExpired (InstanceHolder& holder)
{
    return holder->runtime->getProcessor().getContext().offlineWaitsExpired;
}

int getOfflineWaitsUnanswered (InstanceHolder& holder)
{
    return holder->runtime->getProcessor().getContext().offlineWaitsUnanswered;
}

bool setMacroValue (InstanceHolder& holder, int modSourceIndex, float value)
{
    return holder->macroControls.setValue (modSourceIndex, value);
}

//==============================================================================
int findDeviceIndex (InstanceHolder& holder, const juce::String& name)
{
    return findDeviceIndex (*holder->dataModel, name);
}

int findDeviceIndex (const TarvexDataModel& document, const juce::String& name)
{
    return findUnitByName<DataModelDeviceBase> (document.getDevices(), name);
}

int findModSourceIndex (InstanceHolder& holder, const juce::String& name)
{
    return findUnitByName<DataModelModSourceBase> (holder->dataModel->getModSources(), name);
}

int findModTargetIndex (InstanceHolder& holder, int deviceIndex, const juce::String& parameterKey)
{
    const auto& instance = *holder;
    const auto& devices = instance.dataModel->getDevices();

    // Rejects negative indices as well as those at or past the device count.
    if (! juce::isPositiveAndBelow (deviceIndex, devices.getNumElements()))
        return -1;

    const auto* device = dynamic_cast<const DataModelDeviceBase*> (devices.getElement (deviceIndex));

    if (device == nullptr)
        return -1;

    // The target is found by tag within the device, then located by pointer in the instance's flat
    // list; a target not in that list gives -1.
    const auto targets = device->getModTargets();
    const auto target = std::find_if (targets.begin(), targets.end(),
                                      [&parameterKey] (const auto* t) { return t != nullptr && t->getTag().toString() == parameterKey; });

    if (target == targets.end())
        return -1;

    const auto& all = instance.modTargets;
    const auto found = std::find (all.begin(), all.end(), *target);
    return found != all.end() ? (int) std::distance (all.begin(), found) : -1;
}

// The holder is not used.
int findBoolParameterIndex (InstanceHolder&, DataModelDeviceBase* device, const juce::String& key)
{
    return findBoolParameterIndex (device, key);
}

int findBoolParameterIndex (DataModelDeviceBase* device, const juce::String& key)
{
    static const juce::StringArray placeAndIdentity { "row", "col", "width", "height", "uuid" };

    if (device == nullptr || placeAndIdentity.contains (key))
        return -1;

    const auto& children = device->getChildren();

    // The returned index counts every child, not just the switches; a child must match the key,
    // report type "bool" and be a DataModelBool.
    for (size_t i = 0; i < children.size(); ++i)
        if (const auto* child = children[i]; child->getTag().toString() == key && child->getType() == "bool"
                                             && dynamic_cast<const DataModelBool*> (child) != nullptr)
            return (int) i;

    return -1;
}

int addMacroControl (InstanceHolder& holder, int modTargetIndex)
{
    auto& instance = *holder;

    if (! juce::isPositiveAndBelow (modTargetIndex, (int) instance.modTargets.size()))
        return -1;

    const auto* target = instance.modTargets[(size_t) modTargetIndex];

    if (target == nullptr)
        return -1;

    // The source is made before anything is added, so a failed creation returns -1 with the
    // document unchanged.
    const auto source = createModSource (coreMacroTypeId, emptyTree());

    if (source == nullptr)
        return -1;

    auto& document = *instance.dataModel;
    document.getModSources().addElement (source.get());

    // Source and target are linked by their uuids, not by index.
    const DataModelModAssignment::Ptr assignment (new DataModelModAssignment (emptyTree()));
    auto& typed = static_cast<DataModelModAssignment&> (*assignment);
    typed.getAmount().setValue (1.0f);
    typed.getSourceUuid().setValue (source->getUuidValue().getUuid());
    typed.getTargetUuid().setValue (target->getUuidValue().getUuid());
    document.getModAssignments().addElement (assignment.get());

    // Republished so that setMacroValue accepts the new source.
    publishMacroControls (instance);
    // The index handed back for setMacroValue: the last position in modsources after the addition.
    return document.getModSources().getNumElements() - 1;
}
} // namespace tarvexlib::TarvexCore
