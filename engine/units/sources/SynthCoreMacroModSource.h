#pragma once

#include "datamodel/RelaxedAtomic.h"
#include "runtime/SynthModSourceBase.h"

namespace tarvex
{
class DataModelCoreMacroModSource;

// "Core Macro": follows the control value the host sets on its document source, gliding to it per
// sample at smoothing speed 1. It starts at the value it finds.
class SynthCoreMacroModSource final : public SynthModSourceBase
{
public:
    // Its process touches only its own ports, targets and state, so that units of the class may
    // run as a group.
    static constexpr bool processesInGroups = true;

    explicit SynthCoreMacroModSource (DataModelCoreMacroModSource& source);

    void process() override { modulationOutputs[0] = smoother.stepTowards (controlValue); }

private:
    const RelaxedAtomic<float>& controlValue;
    ParameterSmoother smoother;
};
} // namespace tarvex
