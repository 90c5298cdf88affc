#pragma once

#include "runtime/SynthModTargetBase.h"

namespace tarvex
{
class DataModelSwitchModTarget;
class SynthUnitBase;

// An on/off switch that modulation can flip: the committed "switch" plus the modulation sum, held
// to 0..1, is on from 0.5 up. The owning unit reads `value` after this target's process has run in
// the same sample.
class SynthSwitchModTarget : public SynthModTargetBase
{
public:
    SynthSwitchModTarget (SynthUnitBase& owner, DataModelSwitchModTarget& documentTarget);

    void process() final;
    void publish() override; // display = position

    bool value = false;
    float position = 0.0f; // 0..1; a negative or not-a-number total gives 0

private:
    DataModelSwitchModTarget& documentTarget;
};
} // namespace tarvex
