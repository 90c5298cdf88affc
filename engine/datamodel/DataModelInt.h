#pragma once

#include "CommittedValue.h"
#include "DataModelValueBase.h"
#include "NumberText.h"

#include <cstdint>
#include <functional>

namespace tarvex
{
class DataModelInt : public DataModelValueBase
{
public:
    using ValueToText = std::function<juce::String (int)>;

    // The element keeps the default as given; the committed value is clamped at once.
    DataModelInt (const juce::Identifier& tag, int defaultValue, int minValue, int maxValue, int step = 1,
                  ValueToText valueToText = {});

    void setValue (int newValue);
    void update() override;

    int clamp (int v) const noexcept { return v < minValue ? minValue : (v > maxValue ? maxValue : v); }

    // The current, not yet committed value, clamped; for the thread that writes the document.
    int getLiveValue() const { return clamp (integerOf (getValueVar())); }

    int getDefaultValue() const noexcept { return defaultValue; }
    int getMinValue() const noexcept { return minValue; }
    int getMaxValue() const noexcept { return maxValue; }
    int getStep() const noexcept { return step; }

    // The text editors show for a value; empty when the value has no texts.
    juce::String getTextForValue (int v) const { return valueToText ? valueToText (v) : juce::String(); }
    const ValueToText& getValueToText() const noexcept { return valueToText; }

    CommittedValue<std::int32_t> committedValue;

private:
    ValueToText valueToText;
    std::int32_t defaultValue, minValue, maxValue, step;
};
} // namespace tarvex
