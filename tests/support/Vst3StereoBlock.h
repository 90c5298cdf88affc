#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cmath>
#include <vector>

namespace quorvane::test
{
// A stereo block as a VST3 host hands it to process(): one input and one output bus of 32-bit
// samples, in the given process mode and size.
struct Vst3StereoBlock
{
    Vst3StereoBlock (Steinberg::int32 processMode, Steinberg::int32 size)
    {
        for (int c = 0; c < 2; ++c)
        {
            in[c].assign ((size_t) size, 0.0f);
            out[c].assign ((size_t) size, 0.0f);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputs;
        outputBus.channelBuffers32 = outputs;
        data.processMode = processMode;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = size;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    Vst3StereoBlock (const Vst3StereoBlock&) = delete; // data points into the block itself
    Vst3StereoBlock& operator= (const Vst3StereoBlock&) = delete;

    // Noise at -12 dBFS peak, as a host's input.
    void fillWithNoise (juce::Random& random)
    {
        for (auto& channel : in)
            for (auto& x : channel)
                x = 0.5f * random.nextFloat() - 0.25f;
    }

    bool outputIsFinite() const
    {
        for (const auto& channel : out)
            for (const auto x : channel)
                if (! std::isfinite (x))
                    return false;
        return true;
    }

    std::vector<float> in[2], out[2];
    float* inputs[2];
    float* outputs[2];
    Steinberg::Vst::AudioBusBuffers inputBus {}, outputBus {};
    Steinberg::Vst::ProcessData data;
};
} // namespace quorvane::test
