#include "DataModelBool.h"

namespace tarvex
{
DataModelBool::DataModelBool (const juce::Identifier& tag, bool defaultValue)
    : DataModelValueBase (tag, "bool", defaultValue), committedValue (defaultValue)
{
    initialiseElement();
}

void DataModelBool::setValue (bool newValue)
{
    setValueVar (newValue);
}

void DataModelBool::update()
{
    // juce::var's own conversion: "1" is true, "0" false.
    committedValue = static_cast<bool> (getValueVar());
}
} // namespace tarvex
