#pragma once

#include "units/dsp/StftProcessor.h"

#include <memory>
#include <vector>

namespace tarvex
{
// One channel of the vocoder: a carrier transform whose spectrum is reshaped every hop (N / 4) by
// the envelope of a modulator transform, and resynthesised. Its transforms and envelope are made
// by setup on the builder thread; process allocates nothing.
class VocoderChannel
{
public:
    // The values a frame reads, taken from the unit's targets.
    struct FrameSettings
    {
        bool adaptive = true;
        float resolution = 0.25f; // lifter cutoff, 0..1
        float attack = 0.1f;      // envelope rise, 0..1
        float release = 0.25f;    // envelope fall, 0..1
        float shift = 0.0f;       // semitones
    };

    // Builder thread: makes both transforms and the envelope when there are none or N changes
    // (allocating), else resets them.
    void setup (double sampleRate, int fftSize);

    // Transforms to their start (if made) and the envelope to silence.
    void reset() noexcept;
    void clearEnvelope() noexcept;

    // The wet sample; lags the carrier by N samples.
    float process (float carrier, float modulator, const FrameSettings& settings) noexcept;

    int getFftSize() const noexcept { return fftSize; }
    const std::vector<float>& getEnvelope() const noexcept { return envelope; }

private:
    void followSmoothedEnvelope (const FrameSettings& settings) noexcept;
    void applyEnvelope (float* carrier, float ratio) const noexcept;
    void applyDirectMagnitudes (float* carrier, const float* modulator, float ratio) const noexcept;

    double sampleRate = 0.0;
    int fftSize = 0;
    int halfSize = 0;
    std::unique_ptr<StftProcessor> carrierStft;
    std::unique_ptr<StftProcessor> modulatorStft;
    std::vector<float> envelope; // linear, bins 0 .. N/2 - 1
};
} // namespace tarvex
