/*
 * Implements the plain-number target and the factory for the 0..1 "input" target through which
 * sources read other sources.
 */
#include "DataModelGenericModTarget.h"

namespace tarvex
{
DataModelGenericModTarget::DataModelGenericModTarget (const juce::Identifier& tag, float defaultValue, float minValue,
                                                      float maxValue, float interval)
    : DataModelModTargetBase (tag, TypeId::generic, "Value"),
      generic (addFloat ("generic", defaultValue, minValue, maxValue, interval))
{
    // Committing after the children means generic.committedValue is already current when update
    // copies it into displayValue.
    setUpdateMode (UpdateMode::afterChildren);
    setNodeRole (NodeRole::recordsChildren);
}

void DataModelGenericModTarget::update()
{
    displayValue = generic.committedValue.get();
}

std::unique_ptr<DataModelGenericModTarget> makeInputModTarget (float defaultValue)
{
    return std::make_unique<DataModelGenericModTarget> ("input", defaultValue, 0.0f, 1.0f, 0.001f);
}
} // namespace tarvex
