#pragma once

#include "units/dsp/StateVariableFilter.h"

#include <cstdint>

namespace tarvex
{
class EngineContext;

// The pre-filter of the audio followers and its audition: "prefilttpe" 0 off, 1 band-pass (unity
// at the centre), 2 low-pass, 3 high-pass, each 4 poles as one 2-pole filter run twice in series.
// Off keeps the last type and its state, so that switching on again starts where it left off.
class FollowerPreFilter
{
public:
    FollowerPreFilter();

    // Allocates: where the owner is prepared.
    void prepare (double engineRate);
    void reset();

    // Per block, the committed type and audition; an audition asks the engine for its channel.
    void update (int preFilterType, bool audition, EngineContext& context) noexcept;

    bool isOn() const noexcept { return type > 0; }
    bool isAuditioning() const noexcept { return auditioning; }

    // The filtered sample, the filter retuned first only where the cutoff moved (the tangent is dear).
    float process (float x, float cutoffHz) noexcept
    {
        if (cutoffHz != filter.cutoff)
            filter.setCutoffAndResonance (cutoffHz, filter.resonance);

        return filter.processSample (0, filter.processSample (1, x));
    }

    // Writes the signal the detector hears (the sum of two channels, so halved) to the audition
    // channel at the context's sample.
    static void audition (EngineContext& context, float x) noexcept;

    const StateVariableFilter& getFilter() const noexcept { return filter; }

private:
    StateVariableFilter filter;
    std::int32_t type = 0;
    bool auditioning = false;
};
} // namespace tarvex
