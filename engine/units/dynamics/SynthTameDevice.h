#pragma once

#include "TameChannel.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/DryWetDelays.h"
#include "units/dsp/TransformLatency.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelTameDevice;

// "Tame" and "Tame SC": per channel a TameChannel, whose transform delays by N; the wet path is
// delayed further and the dry path in full to the reported 24 ms (or N, where that is longer), so
// that switching "on" (a speed-0 crossfade) keeps the timing. "Tame SC" detects on its second input.
class SynthTameDevice final : public SynthDeviceBase
{
public:
    explicit SynthTameDevice (DataModelTameDevice& device);

    // Sizes everything for a new rate; a prepare at the rate already prepared does nothing.
    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // Port peaks, then, once a frame is ready and a display reads them, the main magnitudes and
    // the final factors of both channels.
    void publish() override;

    // N: the next power of two at or above round(rate x 0.021333).
    static int fftSizeFor (double rate) noexcept { return TransformLatency::frameLength (1024, rate); }

    // The latency in samples both paths are delayed by: round(0.024 x rate), or N where longer.
    static int latencySamplesFor (double rate) noexcept;

    bool isSideChain() const noexcept { return sideChain; }
    int getFftSize() const noexcept { return fftSize; }
    int getDryDelay() const noexcept { return delays.getDryDelay(); }
    int getWetDelay() const noexcept { return delays.getWetDelay(); }
    bool isFramePending() const noexcept { return framePending; }
    const TameChannel& getChannel (int channel) const noexcept { return channel == 0 ? left : right; }

    SynthGenericModTarget speed;
    SynthGenericModTarget reduction;
    SynthGenericModTarget threshold;

private:
    DataModelTameDevice& document;
    const bool sideChain;

    ParameterSmoother wetMix; // speed 0, towards wetMixTarget
    float wetMixTarget = 0.0f;

    double sampleRate = 0.0;
    int fftSize = 0;
    bool framePending = false;

    TameChannel left, right;
    DryWetDelays delays;

    const CommittedValue<bool>& on;
    const CommittedValue<float>& resolution;
    const CommittedValue<float>& smoothing;
    const CommittedValue<float>& startFrequency;
    const CommittedValue<bool>& invert;
};
} // namespace tarvex
