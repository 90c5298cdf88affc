#pragma once

#include "units/dsp/DryWetDelays.h"

namespace tarvex
{
// The left and right transform channels of a spectral effect, with the delays that line their wet
// output up with its dry path. Channel has setup (rate, N), allocating on the builder thread only
// when N changes, and reset(); its wet output lags by N.
template <typename Channel>
struct SpectralChannelPair
{
    void setup (double engineRate, int fftSize, int latency)
    {
        left.setup (engineRate, fftSize);
        right.setup (engineRate, fftSize);
        delays.setLatency (fftSize, latency);
    }

    void reset() noexcept
    {
        left.reset();
        right.reset();
        delays.clear();
    }

    Channel left, right;
    DryWetDelays delays;
};
} // namespace tarvex
