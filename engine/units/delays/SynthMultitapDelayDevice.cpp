/*
 * Runs one stereo sample per process() call. The input is written into the ring at writeIndex, and
 * every active tap reads behind it at its gliding delay. The tap sum is damped into the wet
 * signal, while the summed tap feedback is DC-blocked, limited and damped before being added back
 * into the slot just written. update() turns the committed tap list into per-tap targets, using
 * the tempo that updateTempo() keeps. prepare() must run before process(), since it sizes the ring
 * and sets the raw pointers process() writes through.
 */
#include "SynthMultitapDelayDevice.h"

#include "CrossfadeMix.h"
#include "catalogue/delays/DataModelMultitapDelayDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/TransportInfo.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/PadeApproximants.h"

namespace tarvex
{
namespace
{
constexpr float twoPiTimes22050 = 138544.23f;
} // namespace

SynthMultitapDelayDevice::SynthMultitapDelayDevice (DataModelMultitapDelayDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      dampingTarget (*this, device.getDamping()),
      dryWetTarget (*this, device.getDryWet()),
      document (device),
      wetSmoother (0, nullptr),
      dampingSmoother (0, nullptr),
      tapSmoother (2, nullptr),
      on (device.getOn().committedValue),
      feedbackMode (device.getFeedbackMode().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (dampingSmoother);
    addSmoother (tapSmoother);
    installDirectProcessCommand (*this);
}

float SynthMultitapDelayDevice::dampingPole (float e, float engineRate) noexcept
{
    // Example at 44100 Hz with e = 0.5: the exponent is -138544.23 x 0.25 / 44100, about -0.785,
    // so the pole is near 0.46. An e of 1 returns 0 and the low-pass passes the sum unchanged.
    return e > 0.99f ? 0.0f : pade::exp (-twoPiTimes22050 * e * e / engineRate);
}

float SynthMultitapDelayDevice::limitFeedback (float x) noexcept
{
    // Slope 1 near zero, so x = 1 comes out about 0.98, while large feedback sums level off
    // towards +-4.
    return 4.0f * pade::tanh (x * 0.25f);
}

void SynthMultitapDelayDevice::prepare (double engineRate)
{
    // 5 s of samples plus 1024 spare, and at least 4: at 48000 Hz that is 241024.
    const int length = juce::jmax (static_cast<int> (maxDelaySeconds * engineRate + 1024.0), 4);

    // Reallocates only when the size changes; the pointers below are fetched again every time
    // because setSize may move the storage.
    if (length != ringLength || ring.getNumChannels() != 2)
    {
        ring.setSize (2, length);
        ringLength = length;
    }

    ringLeft = ring.getWritePointer (0);
    ringRight = ring.getWritePointer (1);
    resetState();
}

void SynthMultitapDelayDevice::resetState()
{
    ring.setNotClear(); // written through raw pointers, which the buffer never sees
    ring.clear();
    writeIndex = 0;
    dcLeft = dcRight = 0.0f;
    wetLeft = wetRight = 0.0f;
    feedbackLeft = feedbackRight = 0.0f;
}

void SynthMultitapDelayDevice::updateTempo()
{
    // Without a transport the last known tempo stays, which starts at 120.
    if (context != nullptr && context->transport != nullptr)
        bpm = context->transport->bpm;
}

void SynthMultitapDelayDevice::update()
{
    const auto& committedTaps = document.getTaps().getCommittedTyped();
    // Taps past the eighth are ignored, and taps at or beyond tapCount are no longer read.
    tapCount = juce::jmin ((int) committedTaps.size(), maxTaps);

    for (int i = 0; i < tapCount; ++i)
    {
        auto& tap = taps[(size_t) i];
        const auto* source = committedTaps[(size_t) i];

        // A missing tap source only has its gain target set to zero, so it glides out; its other
        // targets keep their previous values.
        if (source == nullptr)
        {
            tap.targetGain = 0.0f;
            continue;
        }

        const double seconds = source->getTime().getDurationSeconds (bpm);
        // Negative times become 0 and longer ones are capped at 5 s before conversion to samples:
        // 0.5 s at 48000 Hz targets 24000 samples.
        tap.targetDelay = (seconds >= 0.0 ? (float) juce::jmin (seconds, (double) maxDelaySeconds) : 0.0f) * context->engineRateFloat;

        const float pan = source->getPan().committedValue;
        // Linear pan clamped to 0..1: pan 0 keeps both sides at 1, and pan 0.5 gives left 0.5 and
        // right 1.
        tap.targetLeftGain = juce::jlimit (0.0f, 1.0f, 1.0f - pan);
        tap.targetRightGain = juce::jlimit (0.0f, 1.0f, 1.0f + pan);
        tap.feedback = source->getFeedback().committedValue;
        tap.targetGain = source->getGain().committedValue;
    }
}

int SynthMultitapDelayDevice::ringIndex (int delaySamples) const noexcept
{
    // The delay is clamped into the ring and wrapped: writeIndex 10 with delay 100 reads
    // ringLength - 90. A delay of 0 reads the input just written this sample.
    const int index = writeIndex - juce::jlimit (0, ringLength - 1, delaySamples);
    return index < 0 ? index + ringLength : index;
}

void SynthMultitapDelayDevice::process()
{
    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];

    // The input is stored before any tap reads, and the feedback is added to this same slot
    // afterwards, so it returns after each tap's delay.
    ringLeft[writeIndex] = inLeft;
    ringRight[writeIndex] = inRight;

    // Every tap value glides by this one coefficient. With a = 0.01, a delay moving from 0 to 1000
    // samples advances 10 samples on this step.
    const float a = tapSmoother.stepCoefficient;
    tapSmoother.stepTowards (0.0f);

    const int mode = feedbackMode;
    float sumLeft = 0.0f, sumRight = 0.0f, intoLeft = 0.0f, intoRight = 0.0f;

    for (int i = 0; i < tapCount; ++i)
    {
        auto& tap = taps[(size_t) i];
        tap.delay += (tap.targetDelay - tap.delay) * a;
        tap.leftGain += (tap.targetLeftGain - tap.leftGain) * a;
        tap.rightGain += (tap.targetRightGain - tap.rightGain) * a;
        tap.gain += (tap.targetGain - tap.gain) * a;

        float tapLeft, tapRight;

        if (mode == DataModelMultitapDelayDevice::normal)
        {
            const int n = ringIndex (juce::roundToInt (tap.delay));
            tapLeft = tap.gain * ringLeft[n] * tap.leftGain;
            tapRight = tap.gain * ringRight[n] * tap.rightGain;
            intoLeft += tap.feedback * tapLeft;
            intoRight += tap.feedback * tapRight;
        }
        else
        {
            // In the other modes each side's delay is scaled by its pan gain, so a panned tap
            // reads the two sides at different times. Its feedback is also sent to the opposite
            // side.
            const int nLeft = ringIndex (juce::roundToInt (tap.delay * tap.leftGain));
            const int nRight = ringIndex (juce::roundToInt (tap.delay * tap.rightGain));

            if (mode == DataModelMultitapDelayDevice::wide)
            {
                tapLeft = tap.gain * ringLeft[nLeft] * tap.leftGain;
                tapRight = tap.gain * ringRight[nRight] * tap.rightGain;
            }
            else
            {
                // Any mode other than normal or wide reads the average of both channels at each
                // side's index.
                tapLeft = (ringLeft[nLeft] + ringRight[nLeft]) * 0.5f * tap.gain * tap.leftGain;
                tapRight = (ringLeft[nRight] + ringRight[nRight]) * 0.5f * tap.gain * tap.rightGain;
            }

            intoLeft += tap.feedback * tapRight;
            intoRight += tap.feedback * tapLeft;
        }

        sumLeft += tapLeft;
        sumRight += tapRight;
    }

    // The damping amount is inverted before smoothing. Damping 0 makes e = 1 and f = 0, which
    // leaves the tap sum unfiltered; damping 1 gives f = 1.
    const float f = dampingPole (dampingSmoother.stepTowards (1.0f - dampingTarget.value), context->engineRateFloat);

    wetLeft = (wetLeft - sumLeft) * f + sumLeft;
    wetRight = (wetRight - sumRight) * f + sumRight;

    const float c = context->dcBlockerCoefficient;
    const auto feedBack = [c, f] (float sum, float& tracker, float& state) noexcept
    {
        // tracker follows the slow average of the feedback sum with the context's DC coefficient.
        // Subtracting it removes the offset before limiting, and the same pole f then damps the
        // result.
        tracker = (tracker - sum) * c + sum;
        const float v = limitFeedback (sum - tracker);
        state = (state - v) * f + v;
        return state;
    };

    ringLeft[writeIndex] += feedBack (intoLeft, dcLeft, feedbackLeft);
    ringRight[writeIndex] += feedBack (intoRight, dcRight, feedbackRight);

    // When switched off, the mix value glides to 0 rather than jumping.
    const CrossfadeMix mix (wetSmoother.stepTowards (on ? dryWetTarget.value : 0.0f));
    outputLeft[0] = mix (inLeft, wetLeft);
    outputRight[0] = mix (inRight, wetRight);

    if (++writeIndex >= ringLength)
        writeIndex = 0;

    // The input slots are zeroed once consumed, so a sample with nothing written to them next time
    // reads as silence.
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
