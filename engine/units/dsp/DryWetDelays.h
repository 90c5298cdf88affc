#pragma once

#include "units/dsp/StereoDelayLine.h"

namespace tarvex
{
// The delay lines of a unit whose wet path runs through a transform that already lags by N: the
// dry path is delayed by the unit's whole latency and the wet path by the rest, so that both come
// out together and a crossfade between them keeps the timing.
class DryWetDelays
{
public:
    // Sizes both lines and clears them. Allocates only when a line grows; call it where the unit
    // prepares, never per block.
    void setLatency (int frameLag, int latency)
    {
        dry.setDelay (0, latency);
        wet.setDelay (frameLag, latency);
    }

    void clear() noexcept
    {
        dry.clear();
        wet.clear();
    }

    // Replaces each pair with the pair it now lines up with.
    void process (float& dryLeft, float& dryRight, float& wetLeft, float& wetRight) noexcept
    {
        dry.process (dryLeft, dryRight);
        wet.process (wetLeft, wetRight);
    }

    int getDryDelay() const noexcept { return dry.getDelay(); }
    int getWetDelay() const noexcept { return wet.getDelay(); }

private:
    StereoDelayLine dry, wet;
};
} // namespace tarvex
