/*
 * Granular pitch-shifting delay: every half grain interval, each channel starts a Hann-windowed
 * grain that reads the ring at a moving offset. The grains' sum is mixed with the dry input, and a
 * band-limited share of it feeds back into the ring. The right channel's grains start a quarter
 * interval after the left's.
 */
#include "SynthGrainDelayDevice.h"

#include "CrossfadeMix.h"
#include "RingDelayLimit.h"
#include "catalogue/delays/DataModelGrainDelayDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/CubicInterpolation.h"

#include <cmath>

namespace tarvex
{
SynthGrainDelayDevice::SynthGrainDelayDevice (DataModelGrainDelayDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      delayTarget (*this, device.getDelayTime()),
      pitchTarget (*this, device.getPitch()),
      rateTarget (*this, device.getRate()),
      feedbackTarget (*this, device.getFeedback()),
      dryWetTarget (*this, device.getDryWet()),
      feedbackSmoother (0, &feedbackTarget.value),
      wetSmoother (0, nullptr),
      on (device.getOn().committedValue)
{
    addSmoother (feedbackSmoother);
    addSmoother (wetSmoother);
    installDirectProcessCommand (*this);
}

void SynthGrainDelayDevice::prepare (double engineRate)
{
    // Six seconds plus a margin, and at least 4 samples: 289024 at 48000 Hz.
    const int length = juce::jmax (juce::roundToInt (6.0 * engineRate + 1024.0), 4);

    if (length != ringLength || ring.getNumChannels() != 2)
    {
        ring.setSize (2, length);
        ringLength = length;
    }

    ringLeft = ring.getWritePointer (0);
    ringRight = ring.getWritePointer (1);

    // Four filter states: 0 and 1 for the left feedback and 2 and 3 for the right, each pair run
    // as two cascaded stages.
    lowPass.prepare (4, engineRate);
    lowPass.type = StateVariableFilter::lowPass;
    lowPass.setCutoffAndResonance ((float) (0.45 * engineRate), lowPass.resonance);

    highPass.prepare (4, engineRate);
    highPass.type = StateVariableFilter::highPass;
    highPass.setCutoffAndResonance (20.0f, highPass.resonance);

    resetState();
}

void SynthGrainDelayDevice::resetState()
{
    ring.setNotClear(); // written through raw pointers, which the buffer never sees
    ring.clear();
    countdown = 0;

    for (auto& channel : grains)
        for (auto& grain : channel)
            grain = Grain { ringLength };

    lowPass.reset();
    highPass.reset();
    writeIndex = 0;
}

void SynthGrainDelayDevice::startGrains() noexcept
{
    const float rate = context->engineRateFloat;
    const float k = std::exp2 (pitchTarget.value / 12.0f);
    const float seconds = delayTarget.value;
    const float delay = rate * (seconds >= 0.0f ? std::min (seconds, maxDelaySeconds) : 0.0f);

    // A grain lasts one interval, made even, and grains start every half interval, so two overlap:
    // 10 Hz at 48000 Hz gives 4800 samples, with a start every 2400.
    int interval = juce::roundToInt (rate / rateTarget.value);
    interval += interval & 1;
    countdown = interval / 2;

    // The offset falls by k - 1 per sample, so it equals the delay at the grain's middle: with k =
    // 2 and 4800 samples it starts at 2400 plus the delay. Below 0, it starts at 0.
    const float startOffset = std::max ((k - 1.0f) * (float) interval * 0.5f + delay, 0.0f);
    // -0.0 is not below 0, so the left grain plays at once; the right one waits a quarter
    // interval.
    const float startPositions[] { -0.0f, -(float) juce::roundToInt ((float) interval * 0.25f) };

    for (size_t channel = 0; channel < 2; ++channel)
    {
        for (auto& grain : grains[channel])
        {
            // Each channel takes its first free grain; with none free, that channel starts no
            // grain this time.
            if (! grain.isFree())
                continue;

            grain.length = (float) interval;
            grain.increment = 1.0f - k;
            grain.readOffset = startOffset;
            grain.readIndex = writeIndex;
            grain.position = startPositions[channel];
            break;
        }
    }
}

float SynthGrainDelayDevice::playGrains (std::array<Grain, grainsPerChannel>& channelGrains, const float* channelRing) noexcept
{
    float sum = 0.0f;

    for (auto& grain : channelGrains)
    {
        if (grain.position < 0.0f)
        {
            // A waiting grain still steps its read index, keeping it level with the write index.
            if (++grain.readIndex >= grain.ringLength)
                grain.readIndex = 0;

            grain.position += 1.0f;
            continue;
        }

        if (grain.position >= grain.length)
            continue;

        const float window = (1.0f - std::cos (juce::MathConstants<float>::twoPi * grain.position / grain.length)) * 0.5f;
        sum += readCubicDelay (channelRing, grain.ringLength, grain.readIndex, limitRingDelay (grain.readOffset, grain.ringLength)) * window;

        if (++grain.readIndex >= grain.ringLength)
            grain.readIndex = 0;

        grain.readOffset += grain.increment;

        // Pitching up would read ahead of the write head, so from here on the grain reads at
        // offset 0.
        if (grain.readOffset < 0.0f)
            grain.readOffset = grain.increment = 0.0f;

        grain.position += 1.0f;
    }

    return sum;
}

void SynthGrainDelayDevice::process()
{
    const float feedback = feedbackSmoother.step();
    // With on off the wet amount glides to 0, where the mix passes the dry signal alone; the
    // grains and feedback keep running.
    const CrossfadeMix mix (wetSmoother.stepTowards (on ? dryWetTarget.value : 0.0f));

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    // The input is written before the grains read, so an offset of 0 reads the current sample; the
    // feedback is then added to the same slot.
    ringLeft[writeIndex] = inLeft;
    ringRight[writeIndex] = inRight;

    if (countdown < 1)
        startGrains();

    --countdown;

    const float grainsLeft = playGrains (grains[0], ringLeft);
    const float grainsRight = playGrains (grains[1], ringRight);

    const auto bandLimit = [this] (float x, int first) noexcept
    {
        x = highPass.processSample (first + 1, x);
        x = highPass.processSample (first, x);
        x = lowPass.processSample (first + 1, x);
        return lowPass.processSample (first, x);
    };

    ringLeft[writeIndex] += bandLimit (grainsLeft * feedback, 0);
    ringRight[writeIndex] += bandLimit (grainsRight * feedback, 2);

    outputLeft[0] = mix (inLeft, grainsLeft);
    outputRight[0] = mix (inRight, grainsRight);

    if (++writeIndex >= ringLength)
        writeIndex = 0;

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
