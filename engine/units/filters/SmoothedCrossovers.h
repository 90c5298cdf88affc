#pragma once

#include "runtime/ParameterSmoother.h"
#include "runtime/SynthUnitBase.h"
#include "units/modtargets/SynthFrequencyModTarget.h"

#include <array>
#include <utility>

namespace tarvex
{
// The crossover targets of a band-split unit, lowest first, each followed by a speed-0 smoother
// that starts at its target's value. Constructed as a member of its unit, it registers the
// targets (at their document indices) and the smoothers with that unit.
template <int numCrossovers>
class SmoothedCrossovers
{
public:
    template <typename Document>
    SmoothedCrossovers (SynthUnitBase& unit, const Document& document)
        : SmoothedCrossovers (unit, document, std::make_index_sequence<numCrossovers>())
    {
        for (auto& smoother : smoothers)
            unit.addSmoother (smoother);
    }

    // Steps every smoother once; hz receives the crossovers in Hz.
    void step (std::array<float, numCrossovers>& hz) noexcept
    {
        for (size_t i = 0; i < hz.size(); ++i)
            hz[i] = smoothers[i].step();
    }

    std::array<SynthFrequencyModTarget, numCrossovers> targets;

private:
    template <typename Document, size_t... index>
    SmoothedCrossovers (SynthUnitBase& unit, const Document& document, std::index_sequence<index...>)
        : targets { SynthFrequencyModTarget (unit, document.getCrossover ((int) index))... },
          smoothers { ParameterSmoother (0, &targets[index].value, targets[index].value)... }
    {
    }

    std::array<ParameterSmoother, numCrossovers> smoothers;
};
} // namespace tarvex
