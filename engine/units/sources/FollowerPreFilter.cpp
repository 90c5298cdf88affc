/*
 * Wraps a StateVariableFilter with two state slots as the followers' pre-filter, and process uses
 * those slots as two stages in series. update maps the committed type onto a filter mode once per
 * block and records the audition request. audition writes samples into the engine's shared
 * audition buffer.
 */
#include "FollowerPreFilter.h"

#include "runtime/EngineContext.h"

namespace tarvex
{
FollowerPreFilter::FollowerPreFilter()
{
    // Prepared at the filter's own default rate, so both states exist before the owner's prepare
    // supplies the engine rate.
    filter.prepare (2, filter.sampleRate);
}

void FollowerPreFilter::prepare (double engineRate)
{
    filter.prepare (2, engineRate);
}

void FollowerPreFilter::reset()
{
    filter.reset();
}

void FollowerPreFilter::update (int preFilterType, bool audition, EngineContext& context) noexcept
{
    type = preFilterType;

    switch (type)
    {
        case 1: filter.type = StateVariableFilter::normalisedBandPass; break;
        case 2: filter.type = StateVariableFilter::lowPass; break;
        case 3: filter.type = StateVariableFilter::highPass; break;
        // Type 0 and unknown values leave the filter mode as it was.
        default: break;
    }

    auditioning = audition;
    // The request is ORed in, so one unit asking is enough; nothing here clears the flag.
    context.triggerAudition = context.triggerAudition || auditioning;
}

void FollowerPreFilter::audition (EngineContext& context, float x) noexcept
{
    auto& buffer = context.auditionBuffer;
    // A buffer without channels, or a sample index outside it, drops the sample.
    if (buffer.getNumChannels() > 0 && juce::isPositiveAndBelow (context.sampleIndex, buffer.getNumSamples()))
        buffer.getWritePointer (0)[context.sampleIndex] = x * 0.5f;
}
} // namespace tarvex
