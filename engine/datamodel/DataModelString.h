#pragma once

#include "DataModelValueBase.h"

namespace tarvex
{
class DataModelString : public DataModelValueBase
{
public:
    DataModelString (const juce::Identifier& tag, const juce::String& defaultValue);

    void setValue (const juce::String& newValue);
    void update() override;

    // Whether the current (not yet committed) text equals the argument; used to find units by name.
    bool valueEquals (const juce::String& text) const;

    juce::String committedValue;

protected:
    // For text values of another kind (sample-file paths).
    DataModelString (const juce::Identifier& tag, const juce::String& type, const juce::String& defaultValue);
};
} // namespace tarvex
