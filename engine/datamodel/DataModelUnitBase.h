#pragma once

#include "DataModelContainableBase.h"
#include "DataModelString.h"
#include "DataModelUuid.h"
#include "PortConnection.h"
#include "UnitBuildRecord.h"

#include <array>
#include <memory>
#include <vector>

namespace tarvex
{
class DataModelModTargetBase;
class RuntimeState;
class SynthUnitBase;

// The document side of every unit of the engine graph: the catalogue's devices and modulation
// sources, and the runtime's fixed bus units. It names the unit, gives it a UUID, lists its
// modulation targets, owns its runtime units (one per voice, or one shared by all voices) and
// answers the builder's questions about latency, ports, connections and commands.
class DataModelUnitBase : public DataModelContainableBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DataModelUnitBase>;

    static constexpr int maxRuntimeInstances = 4;

    // A bus unit: type "unit", value 0, silent and committed by the structure pass.
    DataModelUnitBase();

    // A device ("device") or modulation source ("modsource") of a type id, built on a document
    // element, or on the empty tree for a fresh unit.
    DataModelUnitBase (const juce::String& nodeType, int typeId, const juce::ValueTree& source);

    ~DataModelUnitBase() override;

    // A unit takes over a document element only when it is of its own type id.
    bool canAdoptElement (const juce::ValueTree& element) const override;

    //==============================================================================
    virtual double getLatencyMs() const = 0;
    virtual double getLatencySamples (double sampleRate) const;

    virtual int getInputPortChannels (int port) const;
    virtual int getOutputPortChannels (int port) const;

    // PortConnection codes per port index 0..7.
    virtual int getInputConnection (int port) const;
    virtual int getOutputConnection (int port) const;

    virtual const juce::String& getTypeName() const = 0;
    virtual const juce::String& getTypeCategory() const = 0;
    virtual const juce::String& getTypeDescription() const = 0;

    // Two registry flags nothing in the engine consults.
    virtual bool typeFlagA() const { return false; }
    virtual bool isSharedAcrossVoices() const = 0;
    virtual bool typeFlagB() const { return true; }

    // Which commands of its runtime units the builder schedules.
    virtual bool hasResettableState() const { return true; }
    virtual bool hasProcess (const RuntimeState&) const { return true; }
    virtual bool hasUpdateCommand() const { return true; }
    virtual bool receivesNoteOn() const { return false; }
    virtual bool receivesNoteOff() const { return false; }
    virtual bool receivesKey() const { return false; }
    virtual bool receivesTempo() const { return false; }
    virtual bool publishesToUi() const { return false; }
    virtual bool clampsOutputs() const { return false; }
    virtual bool tracksOutputPeaks() const { return false; }

    // A new runtime unit bound to this document unit, not yet prepared. Builder thread only.
    virtual std::unique_ptr<SynthUnitBase> createSynthUnit() = 0;

    //==============================================================================
    // Makes the target a child of this unit and registers it under the next target index. The
    // concrete unit owns the target.
    void addModTarget (DataModelModTargetBase* target);

    void appendModTargetsTo (std::vector<DataModelModTargetBase*>& dest) const;
    DataModelModTargetBase* findModTargetByUuid (const juce::Uuid& uuid) const;
    const std::vector<DataModelModTargetBase*>& getModTargets() const noexcept { return modTargets; }

    //==============================================================================
    // Builder thread only. Creates runtime units up to n (at most 4) or deletes those from index n
    // on. A type whose runtime unit cannot be made yet gets none, and its graph is refused.
    void resizeRuntimeInstances (int n);
    int getNumRuntimeInstances() const noexcept { return numRuntimeInstances; }

    // The runtime unit serving a voice: the one shared unit, or the voice's own; null when none.
    SynthUnitBase* getRuntimeInstance (int voice) const noexcept;

    //==============================================================================
    DataModelString& getNameValue() const noexcept { return *name; }
    DataModelUuid& getUuidValue() const noexcept { return *uuid; }

    // The builder's working fields; builder thread only.
    UnitBuildRecord buildRecord;

protected:
    // Adds a parameter as the unit's next child; the caller keeps the returned owner in a member.
    template <typename Value>
    std::unique_ptr<Value> addParameter (std::unique_ptr<Value> value)
    {
        addChild (value.get());
        return value;
    }

    // Names a target (when a display name is given) and registers it as the next target.
    template <typename Target>
    std::unique_ptr<Target> addModTarget (std::unique_ptr<Target> target, const juce::String& displayName = {})
    {
        if (displayName.isNotEmpty())
            target->setDisplayName (displayName);

        addModTarget (target.get());
        return target;
    }

    // Takes over the state of a stored element of the same type id: every child restores itself
    // from the element's child of its tag, except "uuid" and the tags listed.
    void restoreChildrenFrom (const juce::ValueTree& source, std::initializer_list<const char*> keptTags);

private:
    std::unique_ptr<DataModelString> name;
    std::unique_ptr<DataModelUuid> uuid;
    std::array<std::unique_ptr<SynthUnitBase>, maxRuntimeInstances> runtimeInstances;
    int numRuntimeInstances = 0;
    std::vector<DataModelModTargetBase*> modTargets;

    JUCE_DECLARE_NON_COPYABLE (DataModelUnitBase)
};
} // namespace tarvex
