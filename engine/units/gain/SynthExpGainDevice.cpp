/*
 * Turns the gain position into decibels by the chosen law, glides the decibels with the smoother,
 * and applies the matching linear factor, negated when inverted. Once per block, update sets
 * whether the glide is smoothed and which sign to use. Once per sample, process writes
 * decibelTarget, steps the smoother, and recomputes the factor only when the decibel value has
 * moved. It then scales or copies input port 0 to output port 0 and clears the input.
 */
#include "SynthExpGainDevice.h"

#include "catalogue/gain/DataModelExpGainDevice.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/FastPowLog.h"

namespace tarvex
{
namespace
{
    // Law 0 spans -100..0 dB, where -100 is silence; laws 1..3 boost by up to 6, 12 or 24 dB.
    float lawDecibels (int law, float g) noexcept
    {
        switch (law)
        {
            case 1: return 6.0f * g;
            case 2: return 12.0f * g;
            case 3: return 24.0f * g;
            // Law 0 and any law outside 1..3 land here. For example, g = 0 gives -100 dB
            // (silence), g = 1 gives 0 dB, and law 2 with g = 0.5 gives 6 dB.
            default: return 100.0f * g + SynthExpGainDevice::silenceDecibels;
        }
    }
} // namespace

SynthExpGainDevice::SynthExpGainDevice (DataModelExpGainDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      gain (*this, device.getGain()),
      smoother (0, &decibelTarget, silenceDecibels),
      on (device.getOn().committedValue),
      law (device.getGainLaw().committedValue),
      inverted (device.getPolarityInverted().committedValue),
      smoothingOff (device.getSmoothingOff().committedValue)
{
    addSmoother (smoother);
    installDirectProcessCommand (*this);
}

void SynthExpGainDevice::update()
{
    smoother.setSmoothingEnabled (! smoothingOff);
    // The sign is set once per block and is not smoothed, so an inversion flips at a block
    // boundary.
    sign = inverted ? -1.0f : 1.0f;
}

void SynthExpGainDevice::process()
{
    // The smoother follows decibelTarget; handing it the value just written spares it the reread.
    decibelTarget = lawDecibels (law, gain.value);
    const float decibels = smoother.stepTowards (decibelTarget);

    // The test is exact equality, so any movement of the glide, however small, recomputes the
    // factor.
    if (decibels != factorDecibels)
    {
        factorDecibels = decibels;
        unsignedFactor = fastPowLog::decibelsToGain (decibels, silenceDecibels);
    }

    const float factor = sign * unsignedFactor;

    if (on)
    {
        outputLeft[0] = factor * inputLeft[0];
        outputRight[0] = factor * inputRight[0];
    }
    else
    {
        outputLeft[0] = inputLeft[0];
        outputRight[0] = inputRight[0];
    }

    // Clearing the input after use means a sample in which nothing writes input port 0 reads
    // silence.
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
