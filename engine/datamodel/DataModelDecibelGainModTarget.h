/*
 * Declares a gain target with one decibel float child, which the base class's linear law moves
 * over its range.
 */
#pragma once

#include "DataModelModTargetBase.h"

namespace tarvex
{
// A gain in decibels.
class DataModelDecibelGainModTarget : public DataModelModTargetBase
{
public:
    DataModelDecibelGainModTarget (const juce::Identifier& tag, float defaultDecibels, float minDecibels, float maxDecibels);

    DataModelFloat& gain;
};
} // namespace tarvex
