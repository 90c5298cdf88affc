#pragma once

#include "DataModelModSourceBase.h"

namespace tarvex
{
// A new modulation source of the type id's class, bound to the document element (or to a fresh
// node for the empty tree), with its parameters declared; null for an id no source class answers to.
DataModelModSourceBase::Ptr createModSource (int typeId, const juce::ValueTree& source);
} // namespace tarvex
