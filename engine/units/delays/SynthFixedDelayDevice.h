#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
class DataModelFixedDelayDevice;

// "Fixed Dly": delays the stereo signal by round("dlytime" ms) whole samples, up to one second;
// with "on" off it passes the input through in the same sample.
class SynthFixedDelayDevice final : public SynthDeviceBase
{
public:
    explicit SynthFixedDelayDevice (DataModelFixedDelayDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    int getDelaySamples() const noexcept { return delaySamples; }
    int getBufferLength() const noexcept { return buffer.getNumSamples(); }

private:
    juce::AudioBuffer<float> buffer;
    float* left = nullptr;
    float* right = nullptr;
    int writeIndex = 0;
    int delaySamples = 0;

    const CommittedValue<bool>& on;
    const CommittedValue<float>& delayMs;
};
} // namespace tarvex
