#pragma once

#include "DataModelModTargetBase.h"
#include "DataModelTimeSource.h"

namespace tarvex
{
// A rate: a position 0..1 between two rates, each entered in Hz or synced to the tempo.
class DataModelRateModTarget : public DataModelModTargetBase
{
public:
    explicit DataModelRateModTarget (const juce::Identifier& tag);

    bool hasUpdateCommand (const SynthUnitBase&) const override { return true; }
    bool receivesTempo() const override { return true; }

    DataModelFloat& position;
    DataModelTimeSource& fromRate;
    DataModelTimeSource& toRate;
};
} // namespace tarvex
