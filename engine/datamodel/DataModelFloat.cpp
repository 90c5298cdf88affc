/*
 * Implements the float value node: clamped writes to its element, and a commit that copies the
 * clamped live value into the committed value.
 */
#include "DataModelFloat.h"

namespace tarvex
{
DataModelFloat::DataModelFloat (const juce::Identifier& tag, float defaultIn, float minIn, float maxIn, float intervalIn)
    : DataModelValueBase (tag, "float", static_cast<double> (defaultIn)),
      committedValue (defaultIn),
      defaultValue (defaultIn), minValue (minIn), maxValue (maxIn), interval (intervalIn)
{
    initialiseElement();
}

void DataModelFloat::setValue (float newValue)
{
    // Clamping before the write keeps values set here inside min..max; a NaN argument is stored as
    // the minimum.
    setValueVar (static_cast<double> (clamp (newValue)));
}

void DataModelFloat::update()
{
    // getLiveValue clamps again, so an unclamped default in the element still commits inside the
    // range.
    committedValue = getLiveValue();
}
} // namespace tarvex
