/*
 * Defines the switch modulation target: one 0..1 float child whose modulated value comes from
 * ModulationLaws::switchValue.
 */
#include "DataModelSwitchModTarget.h"

#include "ModulationLaws.h"

namespace tarvex
{
// Default 0, stepping by 0.001.
DataModelSwitchModTarget::DataModelSwitchModTarget (const juce::Identifier& tag)
    : DataModelModTargetBase (tag, TypeId::switchValue, "Switch"),
      switchValue (addFloat ("switch", 0.0f, 0.0f, 1.0f, 0.001f))
{
}

float DataModelSwitchModTarget::getModulatedValue (float amount) const
{
    return ModulationLaws::switchValue (currentValue(), amount);
}
} // namespace tarvex
