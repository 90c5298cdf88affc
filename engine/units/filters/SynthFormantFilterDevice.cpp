/*
 * Runs the vowel filter per sample. The smoothed vowel position picks three formant centres by
 * interpolating between neighbouring table rows, and each band-pass is retuned only when its
 * centre or resonance changes. The series path uses only the first bank, while the parallel path
 * uses both banks as two stages per formant. update reads the character once per block and clears
 * all six filters when it changes. The filtered signal is mixed with the input.
 */
#include "SynthFormantFilterDevice.h"

#include "catalogue/filters/DataModelFormantFilterDevice.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
// Formants 1 to 3 of each vowel, in Hz.
constexpr std::array<SynthFormantFilterDevice::Formants, SynthFormantFilterDevice::numVowels> vowelTable { {
    { 310.0f, 870.0f, 2250.0f },
    { 450.0f, 1030.0f, 2380.0f },
    { 590.0f, 880.0f, 2540.0f },
    { 710.0f, 1100.0f, 2540.0f },
    { 690.0f, 1660.0f, 2490.0f },
    { 550.0f, 1770.0f, 2490.0f },
    { 400.0f, 1920.0f, 2560.0f },
    { 280.0f, 2250.0f, 2890.0f },
} };

// Sets a formant filter's centre and resonance; only a change costs a tangent.
void tune (StateVariableFilter& filter, float hz, float resonance) noexcept
{
    if (hz != filter.cutoff || resonance != filter.resonance)
        filter.setCutoffAndResonance (hz, resonance);
}
} // namespace

SynthFormantFilterDevice::SynthFormantFilterDevice (DataModelFormantFilterDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      vowel (*this, device.getVowel()),
      resonance (*this, device.getQ()),
      dryWet (*this, device.getDryWet()),
      vowelSmoother (0, &vowel.value, vowel.value),
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue),
      character (device.getCharacter().committedValue)
{
    addSmoother (vowelSmoother);
    addSmoother (wetSmoother);
}

SynthFormantFilterDevice::Formants SynthFormantFilterDevice::formantsAt (float position) noexcept
{
    // Written so that a position that is not a number lands on the first vowel.
    const float c = position > 0.0f ? std::min (position, 1.0f) * (float) (numVowels - 1) : 0.0f;
    const float lower = std::floor (c);
    const auto& from = vowelTable[(size_t) lower];
    // For a whole c, such as c = 7 at position 1, ceil equals lower and both rows are the same, so
    // the index never passes 7.
    const auto& to = vowelTable[(size_t) std::ceil (c)];

    Formants result;
    for (size_t k = 0; k < result.size(); ++k)
        result[k] = from[k] + (to[k] - from[k]) * (c - lower);

    return result;
}

void SynthFormantFilterDevice::prepare (double engineRate)
{
    // All six filters are band-passes with two channels: slot 0 for left and slot 1 for right.
    for (auto* bank : { &firstBank, &secondBank })
    {
        for (auto& filter : *bank)
        {
            filter.type = StateVariableFilter::bandPass;
            filter.prepare (2, engineRate);
        }
    }

    resetState();
}

void SynthFormantFilterDevice::resetState()
{
    for (auto* bank : { &firstBank, &secondBank })
        for (auto& filter : *bank)
            filter.reset();
}

void SynthFormantFilterDevice::update()
{
    // Character 0 or below selects the series path and any positive value the parallel one. Only a
    // change of path clears the filters.
    const bool wantsParallel = character > 0;

    if (wantsParallel != parallel)
    {
        parallel = wantsParallel;
        resetState();
    }
}

void SynthFormantFilterDevice::process()
{
    const float v = vowelSmoother.step();
    // When "on" is off, the wet amount is steered towards 0, so the output moves to the dry input
    // through the smoother.
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);

    const auto formants = formantsAt (v);
    // For q = 0.5 the resonance is 8 x 0.5 + 2 = 6. The same value is used for all three formants.
    const float o = resonanceForQ (resonance.value);

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    float left, right;

    if (parallel)
    {
        left = 0.0f;
        right = 0.0f;

        for (size_t k = 0; k < formants.size(); ++k)
        {
            auto& first = firstBank[k];
            auto& second = secondBank[k];
            tune (first, formants[k], o);
            // The second stage copies the first stage's coefficients instead of calling tune, so
            // it needs no tangent of its own and both stages always match.
            second.cutoff = first.cutoff; // the second stage shares the first's coefficients
            second.resonance = first.resonance;
            second.g = first.g;
            second.R2 = first.R2;
            second.h = first.h;
            left += second.processSample (0, first.processSample (0, inLeft));
            right += second.processSample (1, first.processSample (1, inRight));
        }

        // All three first-stage filters share resonance o, so the R2 of formant 0 stands for every
        // formant.
        left *= firstBank[0].R2;
        right *= firstBank[0].R2;
    }
    else
    {
        left = inLeft;
        right = inRight;

        for (size_t k = 0; k < formants.size(); ++k)
        {
            auto& filter = firstBank[k];
            tune (filter, formants[k], o);
            left = filter.processSample (0, left);
            right = filter.processSample (1, right);
        }

        left *= 2.0f;
        right *= 2.0f;
    }

    // w = 0 passes the input unchanged and w = 1 gives the filtered signal alone.
    outputLeft[0] = inLeft + w * (left - inLeft);
    outputRight[0] = inRight + w * (right - inRight);

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
