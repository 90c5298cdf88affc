#include "DataModelBool.h"

#include "NumberText.h"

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
    // As the framework reads text: "1" and "true" are on, "0" off.
    committedValue = flagOf (getValueVar());
}
} // namespace tarvex
