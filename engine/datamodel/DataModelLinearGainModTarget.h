/*
 * Declares a gain target whose single float child, range 0..1, is what the base linear law moves.
 */
#pragma once

#include "DataModelModTargetBase.h"

namespace tarvex
{
// A linear gain, 0..1.
class DataModelLinearGainModTarget : public DataModelModTargetBase
{
public:
    DataModelLinearGainModTarget (const juce::Identifier& tag, float defaultGain);

    DataModelFloat& gain;
};
} // namespace tarvex
