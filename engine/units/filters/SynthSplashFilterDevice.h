#pragma once

#include "SplashSurface.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/DryWetDelays.h"
#include "units/dsp/StftProcessor.h"
#include "units/dsp/TransformLatency.h"
#include "units/modtargets/SynthDecibelGainModTarget.h"
#include "units/modtargets/SynthFrequencyModTarget.h"

#include <memory>
#include <vector>

namespace tarvex
{
class DataModelSplashFilterDevice;

// "Splash": every 2 ms the surface is stepped with the current "freq", "gain" (dB), "tension",
// "damp" and "spread", and every hop of a Hann STFT (N about 10.7 ms, hop N / 4) each bin of both
// channels is scaled by 10^(h / 20), h the surface height interpolated at the bin's place on the
// 10 Hz .. 22050 Hz log axis (bins above the surface keep unity gain). The dry path is delayed by
// round(0.012 x rate) (N where that is longer) and the wet path made up to the same, so the unit
// realises the latency its type reports; "on" crossfades between the two with a speed-0 smoother.
class SynthSplashFilterDevice final : public SynthDeviceBase
{
public:
    static constexpr double stepSeconds = 0.002;

    explicit SynthSplashFilterDevice (DataModelSplashFilterDevice& device);
    ~SynthSplashFilterDevice() override;

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The transform size at an engine rate: the next power of two at or above round(rate x 0.0106667).
    static int fftSizeFor (double engineRate) noexcept { return TransformLatency::frameLength (512, engineRate); }

    // The latency in samples both paths are delayed by: round(0.012 x rate), or N where longer.
    static int latencySamplesFor (double engineRate) noexcept;

    int getFftSize() const noexcept { return fftSize; }
    float getStepPeriod() const noexcept { return stepPeriod; }
    float getBinWidth() const noexcept { return binWidth; }
    int getDryDelay() const noexcept { return delays.getDryDelay(); }
    int getWetDelay() const noexcept { return delays.getWetDelay(); }
    const SplashSurface& getSurface() const noexcept { return surface; }

    // The gain of a bin at the surface's heights; f in Hz.
    static float gainAt (const SplashSurface::Points& heights, float hz) noexcept;

    SynthFrequencyModTarget frequency;
    SynthDecibelGainModTarget gain;

private:
    void stepSurface() noexcept;
    void applySurfaceGains() noexcept;

    DataModelSplashFilterDevice& document;
    SplashSurface surface;
    std::unique_ptr<StftProcessor> leftStft, rightStft;
    std::vector<float> binGains; // scratch for one frame, sized at prepare
    DryWetDelays delays;
    int fftSize = 0;
    float stepPeriod = 0.0f;
    float stepCounter = 0.0f;
    float binWidth = 0.0f;
    float wetMixTarget; // "on" as read by the last update
    ParameterSmoother wetMix;

    const CommittedValue<bool>& on;
    const CommittedValue<float>& tension;
    const CommittedValue<float>& damping;
    const CommittedValue<float>& spread;
};
} // namespace tarvex
