#include "DataModelString.h"

namespace tarvex
{
DataModelString::DataModelString (const juce::Identifier& tag, const juce::String& defaultValue)
    : DataModelValueBase (tag, "string", defaultValue), committedValue (defaultValue)
{
    initialiseElement();
}

void DataModelString::setValue (const juce::String& newValue)
{
    setValueVar (newValue);
}

void DataModelString::update()
{
    committedValue = getValueVar().toString();
}

bool DataModelString::valueEquals (const juce::String& text) const
{
    return getValueVar().toString() == text;
}
} // namespace tarvex
