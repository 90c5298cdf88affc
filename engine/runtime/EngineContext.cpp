/*
 * Keeps this runtime's shared values in step with the engine rate and the note input.
 * setEngineRate derives the inverse rate, the smoothing coefficients and the DC-blocker pole
 * together. The builder side grows the audition buffer through reserveAuditionCapacity, so
 * startAuditionBlock, called at each block start on the audio side, only resizes within storage
 * already held.
 */
#include "EngineContext.h"

#include <cmath>

namespace tarvex
{
namespace
{
    // Time constants of the smoothing slots, in 1/s: about 100 ms, 30 ms, 10 ms, 3.9 ms and 0.9 ms.
    constexpr std::array<double, EngineContext::numSmoothingSlots> smoothingRates { 10.0, 33.075, 100.0, 256.0, 1102.5 };

    constexpr double twoPiTimesTenHertz = 62.83185307179586;
} // namespace

EngineContext::EngineContext()
{
    // Reserving at construction lets startAuditionBlock run before any builder call; a later
    // reserve only ever grows the room.
    reserveAuditionCapacity (defaultAuditionCapacity);
}

void EngineContext::setEngineRate (double newEngineRate)
{
    if (newEngineRate == engineRate)
        return;

    // The negated test also catches NaN. Once a rate of 0 is stored, the early return above makes
    // a repeated 0 do nothing.
    if (! (newEngineRate > 0.0))
    {
        jassertfalse;
        engineRate = inverseEngineRate = 0.0;
        engineRateFloat = inverseEngineRateFloat = 0.0f;
        smoothingCoefficients.fill (0.0f);
        dcBlockerCoefficient = 0.0f;
        return;
    }

    engineRate = newEngineRate;
    inverseEngineRate = 1.0 / newEngineRate;
    engineRateFloat = static_cast<float> (engineRate);
    inverseEngineRateFloat = static_cast<float> (inverseEngineRate);

    for (size_t slot = 0; slot < smoothingRates.size(); ++slot)
        smoothingCoefficients[slot] = static_cast<float> (smoothingRates[slot] / newEngineRate);

    // At 48000 Hz the pole is exp(-62.83 / 48000), about 0.99869.
    dcBlockerCoefficient = static_cast<float> (std::exp (-twoPiTimesTenHertz / newEngineRate));
}

int EngineContext::smoothingSlotForSpeed (int speed) noexcept
{
    switch (speed)
    {
        case 1:  return 3;
        case 2:  return 2;
        case 3:  return 1;
        case 4:  return 0;
        default: return 4;
    }
}

const float* EngineContext::smoothingCoefficientForSpeed (int speed) const noexcept
{
    // The pointer is into the member array, so a smoother holding it sees each later setEngineRate
    // without being rebound.
    return &smoothingCoefficients[static_cast<size_t> (smoothingSlotForSpeed (speed))];
}

void EngineContext::setMidiController (int controllerNumber, int value) noexcept
{
    if (juce::isPositiveAndBelow (controllerNumber, numMidiControllers))
        midiControllers[static_cast<size_t> (controllerNumber)] = static_cast<float> (value) / 127.0f;
}

void EngineContext::setPitchWheel (int value14) noexcept
{
    // 0 gives -0.5, 16383 gives +0.5 and the centre 8192 gives about 0.00003.
    pitchBend = static_cast<float> (value14) / 16383.0f - 0.5f;
}

void EngineContext::reserveAuditionCapacity (int numSamples)
{
    if (numSamples <= auditionCapacity)
        return;

    auditionBuffer.setSize (1, numSamples, false, true, true);
    auditionBuffer.clear();
    auditionCapacity = numSamples;
}

void EngineContext::startAuditionBlock (int numSamples) noexcept
{
    jassert (numSamples <= auditionCapacity);
    auditionBuffer.setSize (1, juce::jlimit (0, auditionCapacity, numSamples), false, false, true);
    auditionBuffer.setNotClear(); // detectors may write through pointers they took earlier
    auditionBuffer.clear();
}
} // namespace tarvex
