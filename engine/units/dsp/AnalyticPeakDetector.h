#pragma once

#include "units/dsp/HilbertTransformer.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
// A peak level detector: the largest magnitude of the sample and its Hilbert pair, which follows
// the peak of a tone without the ripple of a plain rectifier.
class AnalyticPeakDetector
{
public:
    // Inline: the dynamics units and followers call it for every sample.
    float process (float x) noexcept
    {
        float inPhase, quadrature;
        hilbert.processSample (x, inPhase, quadrature);
        // Without an initialiser list, which costs more per sample.
        return std::max (std::max (std::abs (inPhase), std::abs (x)), std::abs (quadrature));
    }

    void reset() noexcept { hilbert.reset(); }

private:
    HilbertTransformer hilbert;
};
} // namespace tarvex
