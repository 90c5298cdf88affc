/*
 * Finds a period from the normalised square difference function of one window: detect gets the
 * autocorrelation through a forward transform, squared magnitudes and an inverse, divides it by a
 * running energy term, then collects key maxima and returns the first that clears a threshold.
 * prepare must run first; it remakes the transform setup whenever the size changes and reallocates
 * the other buffers only when the window grows past capacity.
 */
#include "units/dsp/PitchDetector.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace tarvex
{
void PitchDetector::prepare (int newWindowSize)
{
    jassert (juce::isPowerOfTwo (newWindowSize) && newWindowSize >= 8);
    // Ring positions are taken modulo W.
    mask = newWindowSize - 1;

    if (newWindowSize != windowSize)
    {
        setup = createFftSetup (2 * newWindowSize, FftKind::complex);
        if (mTerm.size() < static_cast<size_t> (newWindowSize))
            mTerm.allocate (static_cast<size_t> (newWindowSize));
        mTerm.clear();
    }

    if (newWindowSize > capacity)
    {
        const auto complexFloats = static_cast<size_t> (4 * newWindowSize);
        nsdf.allocate (static_cast<size_t> (newWindowSize));
        transform.allocate (complexFloats);
        work.allocate (complexFloats);
        lags.reserve (static_cast<size_t> (newWindowSize));
        values.reserve (static_cast<size_t> (newWindowSize));
        capacity = newWindowSize;
    }

    windowSize = newWindowSize;
}

bool PitchDetector::detect (const float* squaresRing, const float* signalRing, int start,
                            float absoluteThreshold, float relativeThreshold, float& period, float& clarity) noexcept
{
    const int w = windowSize;
    if (w == 0)
        return false;

    // Autocorrelation: zero-padded to 2W so that the circular product is the linear one; entry
    // tau then holds 2W r(tau).
    auto* const data = transform.data();
    for (int i = 0; i < w; ++i)
    {
        data[2 * i] = signalRing[(start + i) & mask];
        data[2 * i + 1] = 0.0f;
    }
    std::fill (data + 2 * w, data + 4 * w, 0.0f);

    performFft (*setup, data, data, work.data(), FftDirection::forward);
    for (int k = 0; k < 2 * w; ++k)
    {
        data[2 * k] = data[2 * k] * data[2 * k] + data[2 * k + 1] * data[2 * k + 1];
        data[2 * k + 1] = 0.0f;
    }
    performFft (*setup, data, data, work.data(), FftDirection::inverse);

    const float inverseW = 1.0f / (float) w;
    // Twice the window energy, from entry zero; each further lag subtracts one square from the
    // start of the window and 0.95 times one from its end.
    mTerm[0] = data[0] * inverseW;
    for (int tau = 1; tau < w; ++tau)
        mTerm[tau] = mTerm[tau - 1] - squaresRing[(start + tau) & mask] - 0.95f * squaresRing[(start - tau) & mask];

    for (int tau = 0; tau < w; ++tau)
        nsdf[tau] = mTerm[tau] > 0.0f ? std::min (data[2 * tau] * inverseW / mTerm[tau], 1.0f) : 0.0f;

    // Key maxima: the highest point of each positive lobe, each higher than the last in its lobe.
    lags.clear();
    values.clear();
    bool inLobe = false;
    float best = 0.0f;

    // Lags start at 10, so shorter periods are never found, and stop at W - 2 so that q exists.
    // The lobe at lag zero is passed over, since a lobe only opens after a negative value.
    for (int tau = 10; tau < w - 1; ++tau)
    {
        const float c = nsdf[tau], p = nsdf[tau - 1], q = nsdf[tau + 1];

        if (c > 0.0f && p < 0.0f)
            inLobe = true;

        if (inLobe && c > best && c > p && c > q && p > 0.0f && q > 0.0f)
        {
            // Parabolic peak interpolation: p = 0.6, c = 0.8, q = 0.7 gives tau + 0.5 x (-0.1) /
            // (-0.3), about tau + 0.17.
            lags.push_back ((float) tau + 0.5f * (p - q) / (p - 2.0f * c + q));
            values.push_back (c);
            best = c;
        }

        if (c < 0.0f && inLobe)
        {
            inLobe = false;
            best = 0.0f;
        }
    }

    // A lobe still open at the window end may be cut short, so its maximum is dropped when others
    // exist.
    if (inLobe && values.size() > 1)
    {
        lags.pop_back();
        values.pop_back();
    }

    clarity = 0.0f;
    if (values.empty())
        return false;

    const float highest = *std::max_element (values.begin(), values.end());
    // Highest 0.9, relative 0.8 and absolute 0.5 give 0.72; the first maximum at or above it, the
    // shortest period, wins.
    const float threshold = std::max (highest * relativeThreshold, absoluteThreshold);

    for (size_t i = 0; i < values.size(); ++i)
    {
        if (values[i] >= threshold)
        {
            period = lags[i];
            clarity = std::min (values[i], 1.0f);
            break;
        }
    }

    // If no maximum reaches the threshold, clarity stays zero, false is returned and period is
    // left as it was.
    return clarity > 0.0f;
}
} // namespace tarvex
