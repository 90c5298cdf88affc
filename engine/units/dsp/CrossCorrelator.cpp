#include "units/dsp/CrossCorrelator.h"

#include <algorithm>

namespace tarvex
{
namespace
{
int wrapOnce (int index, int length) noexcept
{
    if (index >= length)
        return index - length;
    if (index < 0)
        return index + length;
    return index;
}

// Copies `count` samples of a ring, from start and wrapping at its length, as complex values
// with zero imaginary parts, and zeroes the rest of the `total` complex values.
void loadSegment (float* target, const float* ring, int start, int ringLength, int count, int total) noexcept
{
    for (int i = 0, index = start; i < count; ++i)
    {
        target[2 * i] = ring[index];
        target[2 * i + 1] = 0.0f;
        if (++index == ringLength)
            index = 0;
    }
    std::fill (target + 2 * count, target + 2 * total, 0.0f);
}
} // namespace

int CrossCorrelator::prepare (int newRingLength, int newFftSize)
{
    if (newFftSize != fftSize && newFftSize > 0)
        setup = createFftSetup (newFftSize, FftKind::complex);

    if (newFftSize > capacity)
    {
        const auto complexFloats = static_cast<size_t> (2 * newFftSize);
        result.allocate (static_cast<size_t> (newFftSize));
        bufferA.allocate (complexFloats);
        bufferB.allocate (complexFloats);
        work.allocate (complexFloats);
        lags.reserve (static_cast<size_t> (newFftSize));
        peaks.reserve (static_cast<size_t> (newFftSize));
        capacity = newFftSize;
    }

    fftSize = newFftSize;
    half = fftSize / 2;
    ringLength = newRingLength;
    return half;
}

void CrossCorrelator::correlate (const float* ringA, int startA, const float* ringB, int startB) noexcept
{
    if (ringLength == 0)
        return;

    auto* const a = bufferA.data();
    auto* const b = bufferB.data();
    loadSegment (a, ringA, wrapOnce (startA, ringLength), ringLength, half, fftSize);
    loadSegment (b, ringB, wrapOnce (startB, ringLength), ringLength, half, fftSize);

    performFft (*setup, a, a, work.data(), FftDirection::forward);
    performFft (*setup, b, b, work.data(), FftDirection::forward);

    for (int k = 0; k < fftSize; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
        a[2 * k] = ar * br + ai * bi;
        a[2 * k + 1] = ai * br - ar * bi;
    }

    performFft (*setup, a, a, work.data(), FftDirection::inverse);

    const float scale = 1.0f / (float) fftSize;
    for (int i = 0; i < half; ++i)
    {
        result[i] = a[2 * (half + i)] * scale;
        result[half + i] = a[2 * i] * scale;
    }
}

bool CrossCorrelator::findPeakLag (float& lag, bool positiveOnly) noexcept
{
    lags.clear();
    peaks.clear();
    lag = 0.0f;

    if (fftSize < 2)
        return false;

    // A positive-only search starts at lag 0 and judges it against lag -1.
    const int first = positiveOnly ? half : 0;
    float previous = result[first == 0 ? fftSize - 1 : first - 1];
    float current = result[first];
    bool inLobe = true;
    float best = 0.0f;

    for (int i = first; i < fftSize - 1; ++i)
    {
        const float next = result[i + 1];

        // Opened before the peak test, so a lobe whose first positive value is its peak counts.
        if (current > 0.0f && previous < 0.0f)
            inLobe = true;

        if (inLobe && current > best && current > previous && current > next && current > 0.0f)
        {
            lags.push_back ((float) i + 0.5f * (previous - next) / (previous - 2.0f * current + next));
            peaks.push_back (current);
            best = current;
        }
        else if (current < 0.0f && inLobe)
        {
            inLobe = false;
            best = 0.0f;
        }

        previous = current;
        current = next;
    }

    // A lobe still open at the end was cut off: its peak is not trusted.
    if (inLobe && peaks.size() > 1)
    {
        lags.pop_back();
        peaks.pop_back();
    }

    if (peaks.empty())
        return false;

    const auto highest = static_cast<size_t> (std::max_element (peaks.begin(), peaks.end()) - peaks.begin());
    lag = lags[highest] - (float) half;
    return peaks[highest] > 1e-5f;
}
} // namespace tarvex
