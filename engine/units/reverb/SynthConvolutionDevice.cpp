#include "SynthConvolutionDevice.h"

#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/TransportInfo.h"
#include "units/dsp/CubicInterpolation.h"

namespace tarvex
{
using namespace ConvolutionDataManager;

SynthConvolutionDevice::SynthConvolutionDevice (DataModelConvolutionDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      dryWet (*this, device.getDryWet()),
      document (device),
      job (device.getJob()),
      wetSmoother (0, nullptr, dryWet.value),
      preDelaySmoother (4, nullptr, 0.0f),
      on (device.getOn().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (preDelaySmoother);
}

SynthConvolutionDevice::~SynthConvolutionDevice()
{
    if (job != nullptr && claimedSlot >= 0)
        job->releaseSlot (claimedSlot);
}

// On the builder thread before the unit first plays, so that the job's first preparation already
// covers the slot; again on the audio thread should the voice index change (atomics only).
void SynthConvolutionDevice::claimVoiceSlot() noexcept
{
    const int slot = voiceIndex & (ConvolutionJob::numVoiceSlots - 1);
    if (job == nullptr || slot == claimedSlot)
        return;

    job->claimSlot (slot);
    if (claimedSlot >= 0)
        job->releaseSlot (claimedSlot);
    claimedSlot = slot;
}

void SynthConvolutionDevice::prepare (double engineRate)
{
    claimVoiceSlot();

    const int length = (int) (engineRate * maxPreDelaySeconds + 1024.0);
    if (delayBuffer.getNumChannels() != 2 || delayBuffer.getNumSamples() != length)
        delayBuffer.setSize (2, length);
    delayLength = length;
    resetState();
}

void SynthConvolutionDevice::resetState()
{
    // The buffer reads as cleared: frames not written since are silent (readDelayed), so a voice
    // start costs no pass over five seconds of frames.
    writeIndex = 0;
    framesWritten = 0;
    convolversReset = false;
}

void SynthConvolutionDevice::computePreDelay() noexcept
{
    preDelaySeconds = (float) std::min (document.getPreDelay().getDurationSeconds (bpm), maxPreDelaySeconds);
}

void SynthConvolutionDevice::update()
{
    convolversReady = false;

    if (job != nullptr)
    {
        claimVoiceSlot();

        // Switched off, it asks for nothing (and waits for nothing), but plays on a response it
        // has, so that switching off fades the wet path out.
        if (on)
        {
            const ConvolutionRequest request { context->engineRate,
                                               document.getSampleFile().committedValue,
                                               document.getReverse().committedValue,
                                               document.getNormalise().committedValue,
                                               document.getPeakNormalise().committedValue,
                                               document.getStartOffset().committedValue,
                                               context->nonRealtime };
            job->requestUpdate (request, claimedSlot, document.getRetireList());
        }

        // Offline the block waits however long the preparation takes, so that a render never
        // depends on the machine's load.
        if (on && context->nonRealtime)
            context->awaitedAnswers.add (*this);
        else
            takeReadySet();
    }

    computePreDelay();
}

void SynthConvolutionDevice::awaitAnswer()
{
    job->waitForAnswer (claimedSlot, *context);
    takeReadySet();
}

void SynthConvolutionDevice::takeReadySet() noexcept
{
    if (auto* set = job->getReadySet (claimedSlot))
    {
        left = &set->getLeft (claimedSlot);
        right = &set->getRight (claimedSlot);
        convolversReady = true;
    }
}

// A device publishes once per block, after every voice has played it: a set the job replaced in
// this block may be freed now, even if no further block comes.
void SynthConvolutionDevice::publish()
{
    SynthDeviceBase::publish();
    if (job != nullptr)
        job->endBlock();
}

void SynthConvolutionDevice::updateTempo()
{
    if (context->transport != nullptr)
        bpm = context->transport->bpm;
    computePreDelay();
}

void SynthConvolutionDevice::readDelayed (const float* ringL, const float* ringR, float delay, float& outL, float& outR) const noexcept
{
    // The oldest tap lies whole + 2 frames back.
    if ((int) delay + 2 < framesWritten)
    {
        readCubicDelayStereo (ringL, ringR, delayLength, writeIndex, delay, outL, outR);
        return;
    }

    const auto taps = cubic::ringTaps (delayLength, writeIndex, delay);
    const auto written = [this] (const float* ring, int i) {
        const int age = writeIndex >= i ? writeIndex - i : writeIndex - i + delayLength;
        return age < framesWritten ? ring[i] : 0.0f;
    };
    const auto read = [&] (const float* ring) {
        return cubic::interpolate (written (ring, taps.i3), written (ring, taps.i2), written (ring, taps.i1), written (ring, taps.i0), taps.fraction);
    };
    outL = read (ringL);
    outR = read (ringR);
}

void SynthConvolutionDevice::process()
{
    const float inL = inputLeft[0], inR = inputRight[0];
    float wetL = 0.0f, wetR = 0.0f;

    if (convolversReady)
    {
        if (! convolversReset)
        {
            left->reset();
            right->reset();
            convolversReset = true;
        }

        wetL = left->process (inL);
        wetR = right->process (inR);
    }

    float* const ringL = delayBuffer.getWritePointer (0);
    float* const ringR = delayBuffer.getWritePointer (1);
    ringL[writeIndex] = wetL;
    ringR[writeIndex] = wetR;

    framesWritten = std::min (framesWritten + 1, delayLength);

    const float delaySeconds = preDelaySmoother.stepTowards (preDelaySeconds);
    float delayedL = 0.0f, delayedR = 0.0f;
    readDelayed (ringL, ringR, delaySeconds * context->engineRateFloat, delayedL, delayedR);

    const float x = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    const float dry = std::min (2.0f - 2.0f * x, 1.0f);
    const float wet = std::min (2.0f * x, 1.0f);
    outputLeft[0] = dry * inL + wet * delayedL;
    outputRight[0] = dry * inR + wet * delayedR;

    writeIndex = writeIndex + 1 == delayLength ? 0 : writeIndex + 1;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
