/*
 * Sets up a processor the way a host would. configure writes the mode, oversampling and linear
 * phase into the internal parameters and the three pushes into the host parameters.
 * prepareRealtime then prepares it, and prepareAndSettle plays looped noise from NoiseFeed while
 * pumping the message loop until isPlaying holds.
 */
#include "PluginBenchSupport.h"

#include "processor/ParameterIds.h"

#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"

namespace quorvane::bench
{
namespace
{
    namespace ids = ParameterIds;

    void setRaw (juce::AudioProcessorValueTreeState& parameters, const char* id, float raw)
    {
        // An id the tree lacks is skipped silently; the raw value is mapped through the
        // parameter's own range to 0..1.
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
    }

    juce::AudioBuffer<float> makeNoise (float peak)
    {
        juce::AudioBuffer<float> noise (numChannels, (int) sampleRate);
        // The fixed seed gives every feed the same sequence, so a normal and a denormal feed
        // differ only by their peak.
        juce::Random random (17);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (channel, i, peak * (2.0f * random.nextFloat() - 1.0f));
        return noise;
    }
} // namespace

NoiseFeed::NoiseFeed (float peak) : noise (makeNoise (peak)) {}

void NoiseFeed::fill (juce::AudioBuffer<float>& buffer)
{
    // One position serves both channels and wraps at 48000 samples, so each block continues where
    // the last one stopped.
    for (int i = 0; i < buffer.getNumSamples(); ++i, position = (position + 1) % noise.getNumSamples())
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, noise.getSample (channel, position));
}

bool isPlaying (QuorvaneAudioProcessor& processor)
{
    auto& engine = *processor.getEngineInstance();
    return ! engine.dataModel->engineSilenced.get() && ! engine.runtime->isLatencyReportPending()
           && engine.runtime->getProcessor().getFader().getState() == tarvex::OutputFader::playing;
}

void configure (QuorvaneAudioProcessor& processor, int mode, int exponent, bool linearPhase)
{
    auto& internal = processor.getInternalParameters();
    setRaw (internal, ids::mode, (float) mode);
    setRaw (internal, ids::oversampling, (float) exponent);
    setRaw (internal, ids::linearPhase, linearPhase ? 1.0f : 0.0f);
    for (const auto* push : { ids::band1Push, ids::band2Push, ids::band3Push })
        setRaw (processor.getHostParameters(), push, 0.6f);
}

void prepareRealtime (QuorvaneAudioProcessor& processor, int blockSize)
{
    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    processor.setNonRealtime (false);
    processor.prepareToPlay (sampleRate, blockSize);
}

bool prepareAndSettle (QuorvaneAudioProcessor& processor, int blockSize, NoiseFeed& feed)
{
    prepareRealtime (processor, blockSize);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    // The builder thread builds the graph; the message thread delivers its latency; then the
    // engine fades in.
    for (int block = 0; block < 20000 && ! isPlaying (processor); ++block)
    {
        feed.fill (buffer);
        processor.processBlock (buffer, midi);
        // Gives the message thread up to 1 ms per block to deliver the latency, for at most 20000
        // blocks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    if (! isPlaying (processor))
        return false;

    // Integer division gives one second of blocks: 48000 / 512 is 93 blocks, 48000 / 64 is 750.
    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
    {
        feed.fill (buffer);
        processor.processBlock (buffer, midi);
    }
    return true;
}

juce::String labelOf (int mode, int exponent)
{
    // Exponent 2 gives 1 << 2 = 4, so mode 5 reads "3-Band Push 4x".
    return juce::String (modeNames[(size_t) mode]) + " " + juce::String (1 << exponent) + "x";
}
} // namespace quorvane::bench
