#pragma once

#include <juce_dsp/juce_dsp.h>

namespace tarvex
{
// The framework's ladder filter, stepped one sample at a time so that it can sit inside a
// per-sample unit. Cutoff, resonance, mode, drive and preparation go through the base class.
class SingleSampleLadderFilter : public juce::dsp::LadderFilter<float>
{
public:
    // Advances the cutoff and resonance smoothing by one sample, then filters x on that channel.
    float processSingleSample (float x, size_t channel) noexcept
    {
        updateSmoothers();
        return processSample (x, channel);
    }
};
} // namespace tarvex
