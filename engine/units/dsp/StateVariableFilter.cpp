/*
 * Recomputes the shared coefficients whenever cutoff, resonance or rate changes, while each slot
 * keeps its own pair of integrator states.
 */
#include "units/dsp/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
// One slot exists before prepare, so slot 0 can be processed at once.
StateVariableFilter::StateVariableFilter()
    : s1 (1, 0.0f), s2 (1, 0.0f)
{
    updateCoefficients();
}

void StateVariableFilter::setCutoffAndResonance (float cutoffHz, float newResonance)
{
    cutoff = cutoffHz;
    resonance = newResonance;
    updateCoefficients();
}

void StateVariableFilter::updateCoefficients()
{
    g = static_cast<float> (std::tan (static_cast<double> (cutoff) * juce::MathConstants<double>::pi / sampleRate));
    R2 = 1.0f / resonance;
    h = 1.0f / ((R2 + g) * g + 1.0f);
}

void StateVariableFilter::prepare (int numSlots, double newSampleRate)
{
    sampleRate = newSampleRate;
    s1.resize (static_cast<size_t> (numSlots));
    s2.resize (static_cast<size_t> (numSlots));
    // resize keeps the old values of slots it retains, so every state is zeroed explicitly.
    reset();
    updateCoefficients();
}

void StateVariableFilter::reset()
{
    std::fill (s1.begin(), s1.end(), 0.0f);
    std::fill (s2.begin(), s2.end(), 0.0f);
}

void StateVariableFilter::processMonoBandPass (juce::AudioBuffer<float>& buffer, int slot) noexcept
{
    auto& state1 = s1[static_cast<size_t> (slot)];
    auto& state2 = s2[static_cast<size_t> (slot)];
    auto* const samples = buffer.getWritePointer (0);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        samples[i] = tptStep (samples[i], g, R2, h, state1, state2).bandPass * R2;
}
} // namespace tarvex
