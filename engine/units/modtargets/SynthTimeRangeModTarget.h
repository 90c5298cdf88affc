#pragma once

#include "runtime/SynthModTargetBase.h"

namespace tarvex
{
class DataModelRateModTarget;
class DataModelDurationModTarget;
class DataModelTimeRangeModTarget;
class DataModelTimeSource;
class SynthUnitBase;

// A position 0..1 between two time sources, each entered directly or synced to the host tempo:
// the value is first + (second - first) x position. Modulation moves the position; the ends are
// resolved per block and at every tempo event, with 120 bpm until the first one.
class SynthTimeRangeModTarget : public SynthModTargetBase
{
public:
    void update() override;      // both ends at the stored tempo
    void process() final;
    void publish() override;     // display = position
    void updateTempo() override; // takes the tempo of the transport being delivered, then updates

    float value = 0.0f;
    float position = 0.0f;
    float first = 1.0f;
    float second = 1.0f;
    double bpm = 120.0;

protected:
    using EndReader = double (DataModelTimeSource::*) (double bpm) const noexcept;

    SynthTimeRangeModTarget (SynthUnitBase& owner, DataModelTimeRangeModTarget& documentTarget, EndReader readEnd);

private:
    DataModelTimeRangeModTarget& documentTarget;
    const EndReader readEnd;
};

// A rate in Hz between "ratefrts" and "ratetots".
class SynthRateModTarget : public SynthTimeRangeModTarget
{
public:
    SynthRateModTarget (SynthUnitBase& owner, DataModelRateModTarget& documentTarget);
};

// A duration in seconds between "durfrts" and "durtots".
class SynthDurationModTarget : public SynthTimeRangeModTarget
{
public:
    SynthDurationModTarget (SynthUnitBase& owner, DataModelDurationModTarget& documentTarget);
};
} // namespace tarvex
