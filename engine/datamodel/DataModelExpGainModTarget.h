#pragma once

#include "DataModelModTargetBase.h"

namespace tarvex
{
// A gain position 0..1 that the runtime maps onto a decibel scale.
class DataModelExpGainModTarget : public DataModelModTargetBase
{
public:
    explicit DataModelExpGainModTarget (const juce::Identifier& tag);

    DataModelFloat& expGain;
};
} // namespace tarvex
