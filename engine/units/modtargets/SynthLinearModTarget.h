#pragma once

#include "runtime/SynthModTargetBase.h"

namespace tarvex
{
class DataModelExpGainModTarget;
class DataModelFloat;
class DataModelGenericModTarget;
class DataModelLinearGainModTarget;
class DataModelModTargetBase;
class SynthUnitBase;

// A target that moves its base value linearly: value = base + sum x range, clamped to the range the
// document value had when the runtime unit was made (not a number gives the minimum). The base is
// read from the committed document value at every process, so an edit takes effect at once.
class SynthLinearModTarget : public SynthModTargetBase
{
public:
    void process() final;
    void publish() override; // display = value

    float value = 0.0f;
    const float min;
    const float max;
    const float range;

protected:
    SynthLinearModTarget (SynthUnitBase& owner, DataModelModTargetBase& documentTarget, const DataModelFloat& mainValue,
                          float range);

private:
    DataModelModTargetBase& documentTarget;
    const DataModelFloat& mainValue;
};

// A linear gain 0..1 ("gain").
class SynthLinearGainModTarget : public SynthLinearModTarget
{
public:
    SynthLinearGainModTarget (SynthUnitBase& owner, DataModelLinearGainModTarget& documentTarget);
};

// A gain position 0..1 ("expgain") that its unit maps onto its own gain curve.
class SynthExpGainModTarget : public SynthLinearModTarget
{
public:
    SynthExpGainModTarget (SynthUnitBase& owner, DataModelExpGainModTarget& documentTarget);
};

// Any plain number ("generic"); a full modulation sum spans the whole range either way round.
class SynthGenericModTarget : public SynthLinearModTarget
{
public:
    SynthGenericModTarget (SynthUnitBase& owner, DataModelGenericModTarget& documentTarget);
};
} // namespace tarvex
