#pragma once

#include "DataModelModTargetBase.h"

namespace tarvex
{
// Any plain number in a range. It commits after its value and shows the committed value.
class DataModelGenericModTarget : public DataModelModTargetBase
{
public:
    DataModelGenericModTarget (const juce::Identifier& tag, float defaultValue, float minValue, float maxValue, float interval);

    void update() override;

    DataModelFloat& generic;
};

// The "input" target through which a modulation source reads another source: 0..1.
std::unique_ptr<DataModelGenericModTarget> makeInputModTarget (float defaultValue);
} // namespace tarvex
