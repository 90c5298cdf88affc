/*
 * Handles one stereo sample per process() call. While the switch is held, the input is appended to
 * the capture buffer, and a read position advancing by the smoothed speed plays it back with cubic
 * interpolation. Each time the loop counter passes the smoothed loop length, the read restarts
 * near the capture's start while the old position is crossfaded out. A fade counter ramps the
 * repeat in and out; once it reaches zero with the switch off, stop() clears the loop state so the
 * next switch-on records afresh. prepare() must run first to size the capture and the fade
 * lengths.
 */
#include "SynthRepeaterDevice.h"

#include "CrossfadeMix.h"
#include "catalogue/delays/DataModelRepeaterDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/CubicInterpolation.h"

#include <cmath>

namespace tarvex
{
SynthRepeaterDevice::SynthRepeaterDevice (DataModelRepeaterDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      switchTarget (*this, device.getTrigger()),
      durationTarget (*this, device.getDuration()),
      frequencyTarget (*this, device.getFrequency()),
      speedTarget (*this, device.getSpeed()),
      dryWetTarget (*this, device.getDryWet()),
      wetSmoother (0, nullptr),
      loopLengthSmoother (1, nullptr),
      speedSmoother (0, &speedTarget.value),
      on (device.getOn().committedValue),
      mode (device.getMode().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (loopLengthSmoother);
    addSmoother (speedSmoother);
    installDirectProcessCommand (*this);
}

void SynthRepeaterDevice::prepare (double engineRate)
{
    // 5.1 s leaves room past the 5 s longest loop. At 48000 Hz this is 244800 samples, with a
    // 480-sample fade and a 48-sample minimum loop below.
    const int length = juce::jmax (static_cast<int> (5.1 * engineRate), 4);

    if (length != capture.getNumSamples() || capture.getNumChannels() != 2)
        capture.setSize (2, length);

    capture.clear();
    fadeLength = juce::jmax (juce::roundToInt (0.01 * engineRate), 1);
    minimumLength = juce::roundToInt (0.001 * engineRate);
    resetState();
}

void SynthRepeaterDevice::resetState()
{
    // Only counters and positions are reset. The capture contents stay, but captureCount 0 makes
    // the next switch-on overwrite them from the start.
    stop();
    previousSwitch = false;
}

void SynthRepeaterDevice::stop() noexcept
{
    looping = false;
    fadeCounter = 0;
    captureCount = 0;
    loopPosition = 0.0f;
    crossfadeCounter = 0;
    readPosition = 0.0f;
    crossfadeReadPosition = 0.0f;
    dcLeft = dcRight = 0.0f;
}

float SynthRepeaterDevice::targetLoopLength() const noexcept
{
    const double rate = context->engineRate;

    // The period of the frequency: 100 Hz at 48000 Hz loops 480 samples.
    if (mode == DataModelRepeaterDevice::frequency)
        return (float) (rate / frequencyTarget.value);

    // Durations are clamped to 0..5 s and the result is at least the 1 ms minimum, so a zero
    // duration still loops 48 samples at 48000 Hz.
    const float seconds = durationTarget.value >= 0.0f ? std::min (durationTarget.value, maxLoopSeconds) : 0.0f;
    return std::max ((float) (seconds * rate), (float) minimumLength);
}

void SynthRepeaterDevice::readCapture (float position, float& left, float& right) const noexcept
{
    // The loop keeps the read inside the capture; the limit only guards odd positions.
    const int count = capture.getNumSamples();
    const float inside = position >= 0.0f ? std::min (position, (float) (count - 1)) : 0.0f;
    interpolateCubicStereo (capture.getReadPointer (0), capture.getReadPointer (1), count, inside, left, right);
}

void SynthRepeaterDevice::process()
{
    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;

    const CrossfadeMix mix (wetSmoother.stepTowards (on ? dryWetTarget.value : 0.0f));
    const float loopLength = loopLengthSmoother.stepTowards (targetLoopLength());
    const float speed = speedSmoother.step();

    // A switch-on during a fade-out counts as off until the fade-out has ended.
    bool switchedOn = switchTarget.value;

    // Looping is cleared only by stop(), so a rising edge while looping means a fade-out is still
    // running. previousSwitch is then left false, so the edge is seen again on a later sample.
    if (switchedOn && ! previousSwitch && looping)
        switchedOn = false;
    else
        previousSwitch = switchedOn;

    // The dry signal passes straight through only once the fade counter has run down to zero.
    if (! switchedOn && fadeCounter < 1)
    {
        stop();
        outputLeft[0] = inLeft;
        outputRight[0] = inRight;
        return;
    }

    const int captureLength = capture.getNumSamples();

    // Recording stops when the capture is full, after 5.1 s; later reads use what was stored.
    if (captureCount < captureLength)
    {
        capture.setSample (0, captureCount, inLeft);
        capture.setSample (1, captureCount, inRight);
        ++captureCount;
    }

    float left, right;
    readCapture (readPosition, left, right);

    if (looping && crossfadeCounter < crossfadeLength)
    {
        float oldLeft, oldRight;
        readCapture (crossfadeReadPosition, oldLeft, oldRight);
        // t climbs from 0 to (L - 1) / L over the crossfade, moving from the old loop pass to the
        // new one.
        const float t = (float) crossfadeCounter / (float) crossfadeLength;
        left = oldLeft + (left - oldLeft) * t;
        right = oldRight + (right - oldRight) * t;
        ++crossfadeCounter;
        crossfadeReadPosition += speed;
    }

    readPosition += speed;
    loopPosition += 1.0f;

    // A restart waits for any running crossfade to finish. Example: a loop length of 480.4 reached
    // at loopPosition 481 leaves a fraction of 0.6. The new pass starts 0.6 x speed samples in,
    // which keeps the period right on average.
    if (loopLength <= loopPosition && (! looping || crossfadeCounter >= crossfadeLength))
    {
        const float overshoot = loopPosition - loopLength;
        const float fraction = overshoot - std::floor (overshoot);
        crossfadeReadPosition = readPosition;
        crossfadeCounter = 0;
        loopPosition = fraction;
        readPosition = speed * fraction;
        looping = true;
        // 5 ms, but never longer than the loop: 240 samples at 48000 Hz, or 100 for a 100-sample
        // loop.
        crossfadeLength = std::min ((int) (context->engineRateFloat * 0.005f), (int) loopLength);
    }

    // Rises to fadeLength while the switch is held and falls by one per sample after release. The
    // fade below is 0 at full count and 1 at zero.
    fadeCounter = previousSwitch ? std::min (fadeLength, fadeCounter + 1) : fadeCounter - 1;

    const float b = context->dcBlockerCoefficient;
    // A one-pole tracker of the repeat's average. The repeat minus this tracker is what gets
    // mixed.
    dcLeft = (dcLeft - left) * b + left;
    dcRight = (dcRight - right) * b + right;

    const float mixedLeft = mix (inLeft, left - dcLeft);
    const float mixedRight = mix (inRight, right - dcRight);
    const float fade = 1.0f - (float) fadeCounter / (float) fadeLength;
    outputLeft[0] = (inLeft - mixedLeft) * fade + mixedLeft;
    outputRight[0] = (inRight - mixedRight) * fade + mixedRight;
}
} // namespace tarvex
