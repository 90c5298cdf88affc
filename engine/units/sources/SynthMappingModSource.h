#pragma once

#include "runtime/SynthModSourceBase.h"
#include "units/dsp/UserCurve.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelMappingModSource;

// "Mapping": the input through the drawn curve (as drawn: no depth, no reverse) or through a curve
// shape of the modulated amount, optionally reversed, then scaled by the depth. Bipolar output is
// centred before the depth applies. Stateless; mode changes act at the next block.
class SynthMappingModSource final : public SynthModSourceBase
{
public:
    explicit SynthMappingModSource (DataModelMappingModSource& source);

    void update() override;
    void process() override;
    void publish() override;

    SynthGenericModTarget input;
    SynthGenericModTarget shapeAmount;
    SynthGenericModTarget depth;

private:
    DataModelMappingModSource& source;

    UserCurveView curve;
    bool bipolar = false;
    bool curveMode = true;
    bool reverse = false;
    std::int32_t shapeType = 0;
};
} // namespace tarvex
