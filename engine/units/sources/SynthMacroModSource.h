#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthModSourceBase.h"

#include <cstdint>

namespace tarvex
{
class DataModelMacroModSource;

// "Macro": follows one of the six host macro values ("midx", clamped to 0..5). The value is taken
// once per block and glides to it per sample at smoothing speed 1 (about 3.9 ms).
class SynthMacroModSource final : public SynthModSourceBase
{
public:
    // Its process touches only its own ports, targets and state, so that units of the class may
    // run as a group.
    static constexpr bool processesInGroups = true;

    explicit SynthMacroModSource (DataModelMacroModSource& source);

    void update() override;
    void process() override { modulationOutputs[0] = smoother.step(); }

private:
    const CommittedValue<std::int32_t>& macroIndex;
    ParameterSmoother smoother;
    float followed = 0.0f;
};
} // namespace tarvex
