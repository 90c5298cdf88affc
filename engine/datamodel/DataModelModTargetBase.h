#pragma once

#include "DataModelBase.h"
#include "DataModelFloat.h"
#include "DataModelString.h"
#include "DataModelUuid.h"
#include "RelaxedAtomic.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace tarvex
{
class DataModelUnitBase;
class SynthUnitBase;

// A unit parameter that modulation sources can move: a "modtarget" node owned by its unit, with a
// display name, a UUID that assignments address, and the value children that hold its base value.
// The builder asks it which commands its runtime counterpart needs.
//
// Every type but the frequency and switch targets moves its first value child linearly over that
// child's range. A target without value children (the voice bus gain) passes amounts through.
class DataModelModTargetBase : public DataModelBase
{
public:
    enum TypeId : int
    {
        linearGain = 100,
        expGain = 200,
        rate = 300,
        generic = 400,
        frequency = 500,
        decibelGain = 600,
        duration = 700,
        switchValue = 800
    };

    DataModelModTargetBase (const juce::Identifier& tag, int targetTypeId, const juce::String& displayName = "Mod Target");
    ~DataModelModTargetBase() override;

    // Restores the value children from an element of this target's tag; never the name or UUID,
    // so a target keeps its identity when its unit is restored from another element.
    void restoreFromTree (const juce::ValueTree& source) override;

    // Both laws read the live (uncommitted) value of the first value child.
    virtual float getModulatedValue (float amount) const;
    virtual float limitModulationAmount (float amount) const;

    // What the command-list generation schedules for the runtime counterpart.
    virtual bool hasUpdateCommand (const SynthUnitBase& owningInstance) const;
    virtual bool processesEverySample() const { return false; }
    virtual bool receivesNoteOn() const { return false; }
    virtual bool receivesNoteOff() const { return false; }
    virtual bool receivesKey() const { return false; }
    virtual bool receivesTempo() const { return false; }
    virtual bool publishesToUi() const { return true; }

    //==============================================================================
    DataModelString& getNameValue() const noexcept { return *name; }
    DataModelUuid& getUuidValue() const noexcept { return *uuid; }
    void setDisplayName (const juce::String& displayName) { name->setValue (displayName); }

    int getTargetTypeId() const noexcept { return targetTypeId; }
    DataModelUnitBase* getOwner() const noexcept { return owner; }
    int getIndex() const noexcept { return index; }

    // Set by the owning unit when it registers the target.
    void setOwner (DataModelUnitBase* newOwner, int newIndex) noexcept { owner = newOwner; index = newIndex; }

    // Written by the runtime counterpart's publish on the audio thread, read by editors.
    RelaxedAtomic<float> displayValue { 0.0f };

    // Written and read by the builder thread only: an assignment feeds this target in this build.
    bool modulated = false;

protected:
    // Adds a value child that the target owns. The first float added is the one the laws move.
    template <typename Value>
    Value& addValue (std::unique_ptr<Value> value)
    {
        auto& added = *value;
        addChild (value.get());
        values.push_back (std::move (value));
        return added;
    }

    DataModelFloat& addFloat (const char* key, float defaultValue, float minValue, float maxValue, float interval);

    // Restores the listed value children, in that order, from the children of the same key.
    void restoreValues (const juce::ValueTree& source, std::initializer_list<DataModelBase*> valuesInOrder);

    // The live value of the first float child.
    float currentValue() const;

private:
    bool isOwnElement (const juce::ValueTree& source) const;

    std::unique_ptr<DataModelString> name;
    std::unique_ptr<DataModelUuid> uuid;
    std::vector<std::unique_ptr<DataModelBase>> values;
    DataModelFloat* firstFloat = nullptr;

    const int targetTypeId;
    DataModelUnitBase* owner = nullptr;
    int index = 0;
};
} // namespace tarvex
