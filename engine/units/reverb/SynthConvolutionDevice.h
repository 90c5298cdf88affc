#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/media/AwaitedAnswers.h"
#include "runtime/media/ConvolutionJob.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
class DataModelConvolutionDevice;
class PartitionedConvolver;

// "IR Verb": the input convolved by the device job's convolver pair of this voice slot, delayed by
// the pre-delay (gliding at speed 4, read with cubic interpolation) and mixed with the dry input:
// dry = min(2 - 2x, 1), wet = min(2x, 1) for the smoothed "on" x "drywet" x. Until the job is
// ready with this slot's pair, and when it failed, the wet path is silent; offline, each block
// waits for that, whether or not the unit's voice plays in it (see AwaitedAnswers). Switched off,
// it asks for no response (nor waits for one) and plays on the one it has. The convolvers restart
// at the first ready sample after each reset. The unit claims its voice slot in the job while it
// lives, so that only the slots that play get convolvers.
class SynthConvolutionDevice final : public SynthDeviceBase, private AwaitedAnswers::Awaiting
{
public:
    static constexpr double maxPreDelaySeconds = 5.0;

    explicit SynthConvolutionDevice (DataModelConvolutionDevice& device);
    ~SynthConvolutionDevice() override;

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;
    void publish() override;
    void updateTempo() override;

    int getPreDelayCapacity() const noexcept { return delayLength; }
    float getPreDelaySeconds() const noexcept { return preDelaySeconds; }
    float getSmoothedPreDelaySeconds() const noexcept { return preDelaySmoother.value; }
    const PartitionedConvolver* getLeftConvolver() const noexcept { return left; }

    SynthGenericModTarget dryWet;

private:
    void awaitAnswer() override;
    void claimVoiceSlot() noexcept;
    void takeReadySet() noexcept;
    void computePreDelay() noexcept;
    void readDelayed (const float* ringL, const float* ringR, float delay, float& outL, float& outR) const noexcept;

    DataModelConvolutionDevice& document;
    const ConvolutionDataManager::ConvolutionJob::Ptr job; // null when the manager was out of reach
    int claimedSlot = -1;
    PartitionedConvolver* left = nullptr;
    PartitionedConvolver* right = nullptr;
    ParameterSmoother wetSmoother;
    ParameterSmoother preDelaySmoother;
    float preDelaySeconds = 0.0f;
    bool convolversReset = false, convolversReady = false;

    juce::AudioBuffer<float> delayBuffer;
    int delayLength = 0, writeIndex = 0;
    int framesWritten = 0; // since the reset, at most delayLength
    double bpm = 120.0;

    const CommittedValue<bool>& on;
};
} // namespace tarvex
