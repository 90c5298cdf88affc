#pragma once

#include "CommittedValue.h"
#include "DataModelValueBase.h"
#include "NumberText.h"

namespace tarvex
{
class DataModelFloat : public DataModelValueBase
{
public:
    // Neither the element nor the committed value is clamped before the first commit.
    DataModelFloat (const juce::Identifier& tag, float defaultValue, float minValue, float maxValue, float interval);

    void setValue (float newValue);
    void update() override;

    // Clamps to min..max; NaN gives the minimum.
    float clamp (float v) const noexcept { return v >= minValue ? (v < maxValue ? v : maxValue) : minValue; }

    // The current, not yet committed value, clamped; for the thread that writes the document.
    float getLiveValue() const { return clamp (static_cast<float> (numberOf (getValueVar()))); }

    float getDefaultValue() const noexcept { return defaultValue; }
    float getMinValue() const noexcept { return minValue; }
    float getMaxValue() const noexcept { return maxValue; }
    float getInterval() const noexcept { return interval; }

    CommittedValue<float> committedValue;

private:
    float defaultValue, minValue, maxValue, interval;
};
} // namespace tarvex
