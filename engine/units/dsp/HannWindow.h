#pragma once

#include <cmath>

namespace tarvex
{
// Fills the periodic Hann window w[i] = 0.5 (1 - cos(2 pi i / N)) in single precision and
// returns the sum of its values. Shifted by half its length (or overlapped four times at a
// quarter) it sums to a constant, which the overlap-add paths rely on.
inline float fillPeriodicHann (float* window, int length) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        window[i] = 0.5f * (1.0f - std::cos ((float) i * 6.2831855f / (float) length));
        sum += window[i];
    }
    return sum;
}
} // namespace tarvex
