/*
 * Builds the shared table of 256 sub-sample impulses, each a Kaiser-windowed sinc sampled at 32
 * taps and shifted by its row's own fraction. Two atomic counters track how many tables were built
 * and how many are alive.
 */
#include "CrackleImpulseTable.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
std::atomic<int> CrackleImpulseTable::numBuilt { 0 };
std::atomic<int> CrackleImpulseTable::numAlive { 0 };

double CrackleImpulseTable::besselI0 (double x) noexcept
{
    const double quarterXSquared = x * x * 0.25;
    double sum = 1.0;
    double term = 1.0;

    for (int k = 1;; ++k)
    {
        term *= quarterXSquared / ((double) k * (double) k);
        sum += term;

        if (! (term > 1.0e-7 * sum))
            return sum;
    }
}

CrackleImpulseTable::CrackleImpulseTable() : taps (std::make_unique<float[]> ((size_t) (numRows * numTaps)))
{
    const double cutoff = (double) 0.97f;
    const double beta = 9.6377;
    const double halfWidth = 16.0;
    const double windowNorm = besselI0 (beta);
    const double pi = 3.141592653589793;

    for (int row = 0; row < numRows; ++row)
    {
        const double shift = 1.0 - row / (double) numRows;

        for (int tap = 0; tap < numTaps; ++tap)
        {
            const double d = tap - halfWidth + shift;
            double h = cutoff;

            // At d = 0 the sinc takes its limit, the cutoff itself. Row 0, tap 15 lands there: d =
            // 15 - 16 + 1 = 0.
            if (d != 0.0)
            {
                const double r = d / halfWidth;
                // The max keeps rounding from pushing the root's argument below zero where |r|
                // reaches 1, as at row 0, tap 31, where d = 16.
                const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / windowNorm;
                h = std::sin (pi * cutoff * d) / (pi * d) * window;
            }

            taps[(size_t) (row * numTaps + tap)] = (float) h;
        }
    }

    ++numBuilt;
    ++numAlive;
}

CrackleImpulseTable::~CrackleImpulseTable()
{
    --numAlive;
}

const float* CrackleImpulseTable::getRow (int row) const noexcept
{
    return taps.get() + (size_t) std::clamp (row, 0, numRows - 1) * numTaps;
}
} // namespace tarvex
