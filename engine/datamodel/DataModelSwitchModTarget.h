#pragma once

#include "DataModelModTargetBase.h"

namespace tarvex
{
// An on/off state: on while the value plus its modulation reaches 0.5.
class DataModelSwitchModTarget : public DataModelModTargetBase
{
public:
    explicit DataModelSwitchModTarget (const juce::Identifier& tag);

    float getModulatedValue (float amount) const override;

    DataModelFloat& switchValue;
};
} // namespace tarvex
