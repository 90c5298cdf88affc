#pragma once

#include "units/dsp/TptSection.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tarvex
{
// A second-order multimode filter (trapezoidal state-variable form) in single precision, with
// several independent state slots sharing one coefficient set: left and right, or two cascaded
// stages of one signal. Owners read and write type, cutoff and resonance directly; after
// changing cutoff or resonance they call updateCoefficients (or setCutoffAndResonance).
//
// Nothing is validated: owners keep the cutoff inside (0, sampleRate / 2), the resonance above
// 0 and the slot below the prepared count.
class StateVariableFilter
{
public:
    enum OutputType
    {
        lowPass = 0,
        bandPass = 1,
        normalisedBandPass = 2, // unity gain at the centre frequency
        highPass = 3,
        allPass = 4,
        notch = 5
    };

    StateVariableFilter();

    void setCutoffAndResonance (float cutoffHz, float newResonance);

    // g = tan(pi cutoff / rate) (in double, stored as float), R2 = 1 / resonance,
    // h = 1 / ((R2 + g) g + 1).
    void updateCoefficients();

    // Allocates: call where the owner is prepared, never per sample.
    void prepare (int numSlots, double newSampleRate);

    void reset();

    // Inline: owners call it for every sample and slot.
    float processSample (int slot, float x) noexcept
    {
        const auto out = tptStep (x, g, R2, h, s1[static_cast<size_t> (slot)], s2[static_cast<size_t> (slot)]);

        switch (type)
        {
            case bandPass:           return out.bandPass;
            case normalisedBandPass: return out.bandPass * R2;
            case highPass:           return out.highPass;
            case allPass:            return x - 2.0f * R2 * out.bandPass;
            case notch:              return x - R2 * out.bandPass;
            default:                 return out.lowPass;
        }
    }

    // Replaces channel 0 of the buffer by its normalised band-pass output, whatever the type.
    void processMonoBandPass (juce::AudioBuffer<float>& buffer, int slot) noexcept;

    float g = 0.0f;
    float h = 0.0f;
    float R2 = 0.0f;
    std::vector<float> s1, s2;
    double sampleRate = 44100.0;
    int type = lowPass;
    float cutoff = 1000.0f;
    float resonance = 0.70710677f;
};
} // namespace tarvex
