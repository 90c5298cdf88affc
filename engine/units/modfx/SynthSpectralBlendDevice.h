#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/TransformLatency.h"
#include "units/modfx/VocoderChannel.h"
#include "units/modfx/SpectralChannelPair.h"
#include "units/modtargets/SynthDecibelGainModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelSpectralBlendDevice;

// "Vocoder": per channel the carrier (input 1) is reshaped by the modulator's (input 2) spectral
// envelope in a transform of N = 512 at 44.1 / 48 kHz (scaled with the rate), then delayed to
// round(0.012 rate) samples in all (N where that is longer). The dry path is the modulator, delayed
// alike; the output is dry + (boost x wet - dry) x the smoothed "on" x "drywet".
class SynthSpectralBlendDevice final : public SynthDeviceBase
{
public:
    explicit SynthSpectralBlendDevice (DataModelSpectralBlendDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The transform size for a rate: the power of two at or above 10.67 ms.
    static int fftSizeFor (double engineRate) noexcept { return TransformLatency::frameLength (512, engineRate); }

    // Samples both paths lag: 12 ms, or N where that is longer. A half sample rounds up here, where
    // the builder rounds the reported time to even (44375 Hz: 533 samples for 532.5).
    static int latencyFor (double engineRate) noexcept;

    SynthGenericModTarget resolution;
    SynthGenericModTarget attack;
    SynthGenericModTarget release;
    SynthGenericModTarget shift;
    SynthDecibelGainModTarget boost;
    SynthGenericModTarget dryWet;

    const VocoderChannel& getChannel (int index) const noexcept { return index == 0 ? channels.left : channels.right; }

private:
    ParameterSmoother wetMix; // "on" x "drywet"
    ParameterSmoother boostSmoother;

    int lastMode = 0;

    SpectralChannelPair<VocoderChannel> channels;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& mode;
};
} // namespace tarvex
