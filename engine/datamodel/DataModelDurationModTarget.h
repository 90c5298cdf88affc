#pragma once

#include "DataModelModTargetBase.h"
#include "DataModelTimeSource.h"

namespace tarvex
{
// A duration: a position 0..1 between two durations, each entered in seconds or synced to the tempo.
class DataModelDurationModTarget : public DataModelModTargetBase
{
public:
    explicit DataModelDurationModTarget (const juce::Identifier& tag);

    bool hasUpdateCommand (const SynthUnitBase&) const override { return true; }
    bool receivesTempo() const override { return true; }

    DataModelFloat& position;
    DataModelTimeSource& fromDuration;
    DataModelTimeSource& toDuration;
};
} // namespace tarvex
