/*
 * Implements what every modulation target shares: it owns the name and UUID children plus the
 * value children that subclasses add, restores only those values, and supplies the default linear
 * laws from the first float child. Subclasses call addFloat or addValue from their member
 * initialisers, so the order of those calls fixes both the child order and which float the laws
 * move.
 */
#include "DataModelModTargetBase.h"

#include "ModulationLaws.h"
#include "NumberText.h"

namespace tarvex
{
DataModelModTargetBase::DataModelModTargetBase (const juce::Identifier& tag, int typeId, const juce::String& displayName)
    : DataModelBase (tag, "modtarget", typeId),
      name (std::make_unique<DataModelString> ("name", "Mod Target")),
      uuid (std::make_unique<DataModelUuid> ("uuid", juce::Uuid())),
      targetTypeId (typeId)
{
    name->setNodeRole (NodeRole::silent);
    uuid->setUpdateMode (UpdateMode::structural);
    addChild (name.get());
    addChild (uuid.get());

    // The display name is written after the name child is attached, replacing the "Mod Target"
    // text given to its constructor.
    name->setValue (displayName);
}

DataModelModTargetBase::~DataModelModTargetBase()
{
    // Value children go first, last created first; "uuid" and "name" follow as members.
    while (! values.empty())
        values.pop_back();
}

void DataModelModTargetBase::restoreFromTree (const juce::ValueTree& source)
{
    // A source that is invalid or has another tag restores nothing; each value gets the child with
    // its own tag, an invalid tree when absent.
    if (isOwnElement (source))
        for (auto& value : values)
            value->restoreFromTree (source.getChildWithName (value->getTag()));
}

void DataModelModTargetBase::restoreValues (const juce::ValueTree& source, std::initializer_list<DataModelBase*> valuesInOrder)
{
    if (isOwnElement (source))
        for (auto* value : valuesInOrder)
            value->restoreFromTree (source.getChildWithName (value->getTag()));
}

bool DataModelModTargetBase::isOwnElement (const juce::ValueTree& source) const
{
    return source.isValid() && source.hasType (getTag());
}

DataModelFloat& DataModelModTargetBase::addFloat (const char* key, float defaultValue, float minValue, float maxValue, float interval)
{
    auto& added = addValue (std::make_unique<DataModelFloat> (key, defaultValue, minValue, maxValue, interval));

    // Later floats never replace the first; in the duration and rate targets the position float
    // stays the one the laws use.
    if (firstFloat == nullptr)
        firstFloat = &added;

    return added;
}

float DataModelModTargetBase::currentValue() const
{
    // Dereferences firstFloat unchecked, so callers must be targets that added at least one float.
    return static_cast<float> (numberOf (firstFloat->getValueVar()));
}

float DataModelModTargetBase::getModulatedValue (float amount) const
{
    if (firstFloat == nullptr)
        return amount;

    return ModulationLaws::linearValue (currentValue(), firstFloat->getMinValue(), firstFloat->getMaxValue(), amount);
}

float DataModelModTargetBase::limitModulationAmount (float amount) const
{
    // Without a float child the limit falls back to the unit amount law.
    if (firstFloat == nullptr)
        return ModulationLaws::unitAmountLimit (amount);

    return ModulationLaws::linearAmountLimit (currentValue(), firstFloat->getMinValue(), firstFloat->getMaxValue(), amount);
}

bool DataModelModTargetBase::hasUpdateCommand (const SynthUnitBase&) const
{
    // By default no update command is scheduled; the rate, duration and frequency targets override
    // this to return true.
    return false;
}
} // namespace tarvex
