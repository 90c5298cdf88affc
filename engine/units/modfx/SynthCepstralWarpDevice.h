#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/TransformLatency.h"
#include "units/modfx/CepstralWarpChannel.h"
#include "units/modfx/SpectralChannelPair.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelCepstralWarpDevice;

// "Timbre": per channel a transform of N = 1024 at 44.1 / 48 kHz (scaled with the rate) warps the
// spectral envelope; wet and dry paths are both delayed to round(0.024 rate) samples (N where that
// is longer), and the output crossfades from dry to wet as the smoothed "on" goes to 1.
class SynthCepstralWarpDevice final : public SynthDeviceBase
{
public:
    explicit SynthCepstralWarpDevice (DataModelCepstralWarpDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    // The transform size for a rate: the power of two at or above 21.33 ms.
    static int fftSizeFor (double engineRate) noexcept { return TransformLatency::frameLength (1024, engineRate); }

    // Samples both paths lag: 24 ms, or N where that is longer.
    static int latencyFor (double engineRate) noexcept;

    // Built in this order; each registers at its document target's index (amount 0, warp 1, res 2).
    SynthGenericModTarget warp;
    SynthGenericModTarget resolution;
    SynthGenericModTarget amount;

    const CepstralWarpChannel& getChannel (int index) const noexcept { return index == 0 ? channels.left : channels.right; }

private:
    float onTarget = 0.0f;
    ParameterSmoother wetAmount; // glides to "on"

    SpectralChannelPair<CepstralWarpChannel> channels;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& warpMode;
};
} // namespace tarvex
