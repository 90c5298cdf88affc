#pragma once

#include "units/dsp/StftProcessor.h"

#include <memory>

namespace tarvex
{
// One channel of the timbre warp: every hop (N / 4) the smoothed log-magnitude envelope of the
// frame is found by cepstral liftering, read at warped bin positions, and every bin is scaled by
// the ratio of warped to unwarped envelope (blended towards 1 by the amount). Its transform is made
// by setup on the builder thread; process allocates nothing.
class CepstralWarpChannel
{
public:
    struct FrameSettings
    {
        float amount = 1.0f;     // 0..1
        float warp = 0.0f;       // -1..1
        float resolution = 0.5f; // 0..1
        int mode = 0;            // 0..3; any other leaves the envelope in place
    };

    // Builder thread: makes the transform when there is none or N changes (allocating), else
    // resets it.
    void setup (double sampleRate, int fftSize);

    // The transform to its start, if made.
    void reset() noexcept;

    // The wet sample; lags the input by N samples.
    float process (float input, const FrameSettings& settings) noexcept;

    // The bins of the lifter for a resolution, with K = N / 2: round(K (0.283203125 r + 0.009765625)).
    static int lifterLength (int halfSize, float resolution) noexcept;

    int getFftSize() const noexcept { return fftSize; }

private:
    void findHalfLogEnvelope (int lifter) noexcept;
    float sourcePosition (int bin, const FrameSettings& settings, float octaveRatio) const noexcept;

    double sampleRate = 0.0;
    int fftSize = 0;
    int halfSize = 0;
    double binWidth = 0.0;
    int bin1k = 0, span = 1; // the bins from 1 kHz to 22 kHz
    std::unique_ptr<StftProcessor> stft;
};
} // namespace tarvex
