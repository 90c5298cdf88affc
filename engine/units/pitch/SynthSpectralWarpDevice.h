#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/DryWetDelays.h"
#include "units/dsp/TransformLatency.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/pitch/SpectralWarpChannel.h"

namespace tarvex
{
class DataModelSpectralWarpDevice;

// "Warp": mid and side each through a SpectralWarpChannel, crossfaded with the dry input by "on";
// both paths come out round(0.024 R) samples late (N where that is longer), as the document reports.
class SynthSpectralWarpDevice final : public SynthDeviceBase
{
public:
    explicit SynthSpectralWarpDevice (DataModelSpectralWarpDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The transform size at an engine rate: the next power of two at or above round(rate x 0.021333).
    static int fftSizeFor (double engineRate) noexcept { return TransformLatency::frameLength (1024, engineRate); }

    int getFftSize() const noexcept { return fftSize; }
    int getLatencySamples() const noexcept { return delays.getDryDelay(); }

    SynthGenericModTarget amount;

    static constexpr float midSideScale = 0.70794624f; // -3 dB each way

private:
    ParameterSmoother wetMix;
    float wetMixTarget = 1.0f;
    double sampleRate = 0.0;
    int fftSize = 1024;
    SpectralWarpChannel mid, side;
    UserCurveView curveView;
    DryWetDelays delays;

    DataModelSpectralWarpDevice& document;
    const CommittedValue<bool>& on;
};
} // namespace tarvex
