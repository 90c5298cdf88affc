#include "SlicedBlockFft.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
    constexpr int groupSize = 8;           // rows or columns per slice: one cache line of complex floats
    constexpr int maxPairsPerChunk = 2048; // bin pairs per slice of the real split and merge
    constexpr double fftCostPerPoint = 0.25; // per point and pass, against a complex multiply-add

    // exp(-2 pi i j / period) for j < count, as (re, im), computed in double.
    std::vector<float> unitRoots (int count, int period)
    {
        std::vector<float> roots ((size_t) (2 * count));
        for (int j = 0; j < count; ++j)
        {
            const double angle = -2.0 * juce::MathConstants<double>::pi * (double) j / (double) period;
            roots[(size_t) (2 * j)] = (float) std::cos (angle);
            roots[(size_t) (2 * j + 1)] = (float) std::sin (angle);
        }
        return roots;
    }

    double transformCost (int points) noexcept
    {
        return fftCostPerPoint * (double) points * std::log2 ((double) points);
    }
} // namespace

std::unique_ptr<const SlicedBlockFft> SlicedBlockFft::create (int blockSize)
{
    if (blockSize < 16 || ! juce::isPowerOfTwo (blockSize))
        return nullptr;

    std::unique_ptr<SlicedBlockFft> made (new SlicedBlockFft());
    made->blockSize = blockSize;
    const int n = 2 * blockSize;

    if (blockSize < fourStepBlock)
    {
        made->whole = createFftSetup (n, FftKind::real);
        if (made->whole == nullptr)
            return nullptr;

        made->numForwardSlices = made->numInverseSlices = 1;
        made->scratchSize = n + made->whole->getWorkSize();
        return made;
    }

    const int m = blockSize;
    const int log2m = juce::roundToInt (std::log2 ((double) m));
    made->rowLength = 1 << ((log2m + 1) / 2);
    made->numRows = m / made->rowLength;
    made->rowFft = createFftSetup (made->rowLength, FftKind::complex);
    made->columnFft = createFftSetup (made->numRows, FftKind::complex);
    if (made->rowFft == nullptr || made->columnFft == nullptr)
        return nullptr;

    made->rowGroups = made->numRows / groupSize;
    made->columnGroups = made->rowLength / groupSize;
    made->pairsPerChunk = std::min (m / 2, maxPairsPerChunk);
    made->splitChunks = (m / 2) / made->pairsPerChunk;
    made->numForwardSlices = made->numInverseSlices = made->rowGroups + made->columnGroups + made->splitChunks;

    const int longest = std::max (made->rowLength, made->numRows);
    made->scratchSize = (groupSize + 1) * 2 * longest;
    made->twiddles = unitRoots (m, m);
    made->splitTwiddles = unitRoots (m / 2 + 1, n);
    return made;
}

double SlicedBlockFft::getForwardSliceCost (int slice) const noexcept
{
    if (whole != nullptr)
        return transformCost (blockSize) + (double) blockSize;

    if (slice < rowGroups)
        return groupSize * (transformCost (rowLength) + 2.0 * rowLength);
    if (slice < rowGroups + columnGroups)
        return groupSize * (transformCost (numRows) + 4.0 * numRows);
    return 2.0 * pairsPerChunk;
}

double SlicedBlockFft::getInverseSliceCost (int slice) const noexcept
{
    // The same work in the opposite order.
    return getForwardSliceCost (numInverseSlices - 1 - slice);
}

void SlicedBlockFft::forward (int slice, const float* input, float* spectrum, float* scratch) const noexcept
{
    if (whole != nullptr)
    {
        const int n = 2 * blockSize;
        std::copy (input, input + blockSize, scratch);
        std::fill (scratch + blockSize, scratch + n, 0.0f);
        performFft (*whole, scratch, spectrum, scratch + n, FftDirection::forward);
        return;
    }

    if (slice < rowGroups)
        forwardRows (slice, input, spectrum, scratch);
    else if (slice < rowGroups + columnGroups)
        transformColumns (slice - rowGroups, spectrum, scratch, FftDirection::forward);
    else
        split (slice - rowGroups - columnGroups, spectrum);
}

void SlicedBlockFft::inverse (int slice, float* spectrum, float* out, float* overlap, bool overlapSilent, float* scratch) const noexcept
{
    if (whole != nullptr)
    {
        performFft (*whole, spectrum, spectrum, scratch, FftDirection::inverse);
        overlapAdd (spectrum, out, overlap, overlapSilent);
        return;
    }

    if (slice < splitChunks)
        merge (slice, spectrum);
    else if (slice < splitChunks + columnGroups)
        transformColumns (slice - splitChunks, spectrum, scratch, FftDirection::inverse);
    else
        inverseRows (slice - splitChunks - columnGroups, spectrum, out, overlap, overlapSilent, scratch);
}

void SlicedBlockFft::overlapAdd (const float* y, float* out, float* overlap, bool overlapSilent) const noexcept
{
    for (int t = 0; t < blockSize; ++t)
    {
        out[t] = (overlapSilent ? 0.0f : overlap[t]) + y[t];
        overlap[t] = y[blockSize + t];
    }
}

//==============================================================================
// Rows q0 .. q0+7: their P points (the upper half zero, as the input is padded), transformed and
// turned by exp(-2 pi i q a / M), into rows of the spectrum array.
void SlicedBlockFft::forwardRows (int group, const float* input, float* spectrum, float* scratch) const noexcept
{
    const int p = rowLength, q0 = group * groupSize;
    float* const work = scratch + groupSize * 2 * p;

    for (int i = 0; i < p / 2; ++i)
    {
        const float* source = input + 2 * (numRows * i + q0);
        for (int g = 0; g < groupSize; ++g)
        {
            scratch[g * 2 * p + 2 * i] = source[2 * g];
            scratch[g * 2 * p + 2 * i + 1] = source[2 * g + 1];
        }
    }

    for (int g = 0; g < groupSize; ++g)
    {
        float* const row = scratch + g * 2 * p;
        std::fill (row + p, row + 2 * p, 0.0f);

        const int q = q0 + g;
        float* const destination = spectrum + (size_t) (2 * p * q);
        performFft (*rowFft, row, destination, work, FftDirection::forward);

        const float* const w = twiddles.data();
        for (int a = 1; a < p; ++a)
        {
            const int j = 2 * q * a;
            const float re = destination[2 * a], im = destination[2 * a + 1];
            destination[2 * a] = re * w[j] - im * w[j + 1];
            destination[2 * a + 1] = re * w[j + 1] + im * w[j];
        }
    }
}

// Columns a0 .. a0+7 (point q of column a at a + P q): transformed over q in place. The inverse
// then turns them by exp(2 pi i q a / M), ready for the rows.
void SlicedBlockFft::transformColumns (int group, float* spectrum, float* scratch, FftDirection direction) const noexcept
{
    const int p = rowLength, q = numRows, a0 = group * groupSize;
    float* const work = scratch + groupSize * 2 * q;

    for (int i = 0; i < q; ++i)
    {
        const float* source = spectrum + (size_t) (2 * (a0 + p * i));
        for (int g = 0; g < groupSize; ++g)
        {
            scratch[g * 2 * q + 2 * i] = source[2 * g];
            scratch[g * 2 * q + 2 * i + 1] = source[2 * g + 1];
        }
    }

    for (int g = 0; g < groupSize; ++g)
    {
        float* const column = scratch + g * 2 * q;
        performFft (*columnFft, column, column, work, direction);

        if (direction == FftDirection::inverse)
        {
            const float* const w = twiddles.data();
            const int a = a0 + g;
            for (int i = 1; i < q; ++i)
            {
                const int j = 2 * i * a;
                const float re = column[2 * i], im = column[2 * i + 1];
                column[2 * i] = re * w[j] + im * w[j + 1];
                column[2 * i + 1] = im * w[j] - re * w[j + 1];
            }
        }
    }

    for (int i = 0; i < q; ++i)
    {
        float* destination = spectrum + (size_t) (2 * (a0 + p * i));
        for (int g = 0; g < groupSize; ++g)
        {
            destination[2 * g] = scratch[g * 2 * q + 2 * i];
            destination[2 * g + 1] = scratch[g * 2 * q + 2 * i + 1];
        }
    }
}

// The M-point spectrum Z of z to the real spectrum X of x, in place, bins k and M - k together:
// with E = (Z[k] + conj Z[M-k]) / 2 and O = (Z[k] - conj Z[M-k]) / 2i, X[k] = E + W^k O and
// X[M-k] = conj (E - W^k O), W = exp(-2 pi i / N).
void SlicedBlockFft::split (int chunk, float* s) const noexcept
{
    const int m = blockSize;
    const int first = chunk * pairsPerChunk, end = first + pairsPerChunk;
    const float* const w = splitTwiddles.data();

    if (first == 0)
    {
        const float re = s[0], im = s[1];
        s[0] = re + im;
        s[1] = re - im;
    }

    for (int k = std::max (first, 1); k < end; ++k)
    {
        float* const lo = s + 2 * k;
        float* const hi = s + 2 * (m - k);
        const float er = 0.5f * (lo[0] + hi[0]), ei = 0.5f * (lo[1] - hi[1]);
        const float orr = 0.5f * (lo[1] + hi[1]), oi = -0.5f * (lo[0] - hi[0]);
        const float wr = w[2 * k], wi = w[2 * k + 1];
        const float tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        lo[0] = er + tr;
        lo[1] = ei + ti;
        hi[0] = er - tr;
        hi[1] = ti - ei;
    }

    if (end == m / 2)
        s[m + 1] = -s[m + 1]; // X[M/2] = conj Z[M/2]
}

// The inverse of split, doubled: Z'[k] = (X[k] + conj X[M-k]) + i conj(W^k) (X[k] - conj X[M-k]),
// the spectrum of 2z, whose inverse is the unscaled inverse of X.
void SlicedBlockFft::merge (int chunk, float* s) const noexcept
{
    const int m = blockSize;
    const int first = chunk * pairsPerChunk, end = first + pairsPerChunk;
    const float* const w = splitTwiddles.data();

    if (first == 0)
    {
        const float x0 = s[0], xm = s[1];
        s[0] = x0 + xm;
        s[1] = x0 - xm;
    }

    for (int k = std::max (first, 1); k < end; ++k)
    {
        float* const lo = s + 2 * k;
        float* const hi = s + 2 * (m - k);
        const float sr = lo[0] + hi[0], si = lo[1] - hi[1];
        const float dr = lo[0] - hi[0], di = lo[1] + hi[1];
        const float wr = w[2 * k], wi = w[2 * k + 1];
        const float ur = wr * dr + wi * di, ui = wr * di - wi * dr; // conj(W^k) d
        lo[0] = sr - ui;
        lo[1] = si + ur;
        hi[0] = sr + ui;
        hi[1] = ur - si;
    }

    if (end == m / 2)
    {
        s[m] = 2.0f * s[m];
        s[m + 1] = -2.0f * s[m + 1];
    }
}

// Rows q0 .. q0+7 transformed back: point p of row q is z[Q p + q], samples 2 (Q p + q) and the
// one after; the first half of the rows lands in the output block, the second in the overlap.
void SlicedBlockFft::inverseRows (int group, const float* spectrum, float* out, float* overlap, bool overlapSilent, float* scratch) const noexcept
{
    const int p = rowLength, q0 = group * groupSize;
    float* const work = scratch + groupSize * 2 * p;

    for (int g = 0; g < groupSize; ++g)
        performFft (*rowFft, spectrum + (size_t) (2 * p * (q0 + g)), scratch + g * 2 * p, work, FftDirection::inverse);

    for (int i = 0; i < p / 2; ++i)
    {
        const int t = 2 * (numRows * i + q0);
        for (int g = 0; g < groupSize; ++g)
        {
            const float* const row = scratch + g * 2 * p;
            for (int c = 0; c < 2; ++c)
            {
                const int index = t + 2 * g + c;
                out[index] = (overlapSilent ? 0.0f : overlap[index]) + row[2 * i + c];
                overlap[index] = row[p + 2 * i + c];
            }
        }
    }
}
} // namespace tarvex
