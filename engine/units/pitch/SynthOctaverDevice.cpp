/*
 * Adds a sub-octave tone to a stereo signal. process low-passes the summed input to find zero
 * crossings, counts them, and lets the rectified sum through at chosen counts. It then smooths and
 * DC-blocks those pulses into a tone, which is added to both channels alongside the dry signal.
 * prepare sets the filter rates and cutoffs, then clears the counter, DC tracker and filters
 * through resetState.
 */
#include "SynthOctaverDevice.h"

#include "catalogue/pitch/DataModelOctaverDevice.h"
#include "runtime/EngineContext.h"

#include <cmath>

namespace tarvex
{
namespace
{
constexpr float detectorCutoffHz = 60.0f;
constexpr float toneCutoffHz = 200.0f;
constexpr int countsPerCycle = 8; // zero crossings in four input periods
} // namespace

SynthOctaverDevice::SynthOctaverDevice (DataModelOctaverDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      dryGain (*this, device.getDryGain()),
      firstOctaveGain (*this, device.getFirstOctaveGain()),
      secondOctaveGain (*this, device.getSecondOctaveGain()),
      drySmoother (0, nullptr),
      firstOctaveSmoother (0, nullptr),
      secondOctaveSmoother (0, nullptr),
      on (device.getOn().committedValue)
{
    addSmoother (drySmoother);
    addSmoother (firstOctaveSmoother);
    addSmoother (secondOctaveSmoother);
}

void SynthOctaverDevice::prepare (double engineRate)
{
    SynthDeviceBase::prepare (engineRate);

    toneLowPass.prepare (2, engineRate);
    toneLowPass.cutoff = toneCutoffHz;
    toneLowPass.updateCoefficients();

    detectorLowPass.prepare (1, engineRate);
    detectorLowPass.cutoff = detectorCutoffHz;
    detectorLowPass.updateCoefficients();

    resetState();
}

void SynthOctaverDevice::resetState()
{
    halfPeriodCount = 0;
    previousDetected = 0.0f;
    dcTracker = 0.0f;
    detectorLowPass.reset();
    toneLowPass.reset();
}

void SynthOctaverDevice::process()
{
    // When off, dry goes to 1 and both octaves to 0, so the output equals the input.
    const float dry = drySmoother.stepTowards (on ? dryGain.value : 1.0f);
    const float first = firstOctaveSmoother.stepTowards (on ? firstOctaveGain.value : 0.0f);
    const float second = secondOctaveSmoother.stepTowards (on ? secondOctaveGain.value : 0.0f);

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    const float x = inLeft + inRight;
    const float detected = detectorLowPass.processSample (0, x);

    // Counts each change of sign, with zero counted as negative.
    if ((previousDetected <= 0.0f) != (detected <= 0.0f))
        ++halfPeriodCount;

    previousDetected = detected;

    if (halfPeriodCount >= countsPerCycle)
        halfPeriodCount = 0;

    // Count 0 arrives once per four periods and count 4 halfway between, so "second" sounds every
    // fourth period and "first" every second.
    float pulse = 0.0f;
    if (halfPeriodCount == 0)
        pulse = std::abs (x) * (second + first);
    else if (halfPeriodCount == countsPerCycle / 2)
        pulse = std::abs (x) * first;

    const float tone = toneLowPass.processSample (1, toneLowPass.processSample (0, pulse));
    // A one-pole average of the tone, subtracted so that the sub carries no DC offset.
    dcTracker = (dcTracker - tone) * context->dcBlockerCoefficient + tone;
    const float sub = tone - dcTracker;

    // x is the undivided sum of both channels, so the sub's level follows L + R.
    outputLeft[0] = sub + dry * inLeft;
    outputRight[0] = sub + dry * inRight;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
