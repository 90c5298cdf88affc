#pragma once

#include "DataModelDeviceBase.h"

namespace tarvex
{
// A new device of the type id's class, bound to the document element (or to a fresh node for the
// empty tree), with its parameters declared; null for an id no device class answers to.
DataModelDeviceBase::Ptr createDevice (int typeId, const juce::ValueTree& source);
} // namespace tarvex
