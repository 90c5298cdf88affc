/*
 * Implements the integer value node: clamped writes to its element, and a commit that copies the
 * clamped live value.
 */
#include "DataModelInt.h"

namespace tarvex
{
DataModelInt::DataModelInt (const juce::Identifier& tag, int defaultIn, int minIn, int maxIn, int stepIn,
                            ValueToText toText)
    : DataModelValueBase (tag, "int", defaultIn),
      valueToText (std::move (toText)),
      defaultValue (defaultIn), minValue (minIn), maxValue (maxIn), step (stepIn)
{
    // For example, default 12 with max 10 stores 10 as the default and committed value while the
    // element still holds 12 until the first commit.
    defaultValue = clamp (defaultIn);
    committedValue = defaultValue;
    initialiseElement();
}

void DataModelInt::setValue (int newValue)
{
    setValueVar (clamp (newValue));
}

void DataModelInt::update()
{
    committedValue = getLiveValue();
}
} // namespace tarvex
