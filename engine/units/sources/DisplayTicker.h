#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvex
{
// Paces a source's display writes: one every round(rate x 128 / 44100) samples, the interval that
// is 128 samples at 44.1 kHz, so a display spans the same time at any engine rate.
class DisplayTicker
{
public:
    void setRate (double engineRate) noexcept
    {
        step = std::max (1, static_cast<int> (std::nearbyint (engineRate * (128.0 / 44100.0))));
    }

    // True on the sample that writes; advances the count.
    bool tick() noexcept
    {
        const bool due = counter == 0;

        // (counter + 1) % step without a division per sample; the count lies beyond the step only
        // after a new rate shortened it.
        if (++counter >= step)
            counter = counter == step ? 0 : counter % step;

        return due;
    }

    void restart() noexcept { counter = 0; }

    int getStep() const noexcept { return step; }

private:
    std::int32_t step = 64;
    std::int32_t counter = 0;
};
} // namespace tarvex
