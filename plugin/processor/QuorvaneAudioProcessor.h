#pragma once

#include "ControlMapping.h"
#include "DummyAudioProcessor.h"
#include "ModeSelection.h"
#include "ProcessorSharedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quorvane
{
// The plug-in: twelve host parameters and seven private ones mapped every block onto the engine,
// which runs one of the nine mode documents.
class QuorvaneAudioProcessor final : public juce::AudioProcessor,
                                     private juce::AudioProcessorValueTreeState::Listener,
                                     private juce::AsyncUpdater
{
public:
    QuorvaneAudioProcessor();
    ~QuorvaneAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Loads the document of a mode unless that mode was the last one loaded (which counts as
    // success). A load that fails leaves the previous mode in place and returns false.
    bool loadFactoryDocument (ModePair mode);

    // Switches the split device of the loaded mode, and of every later one, to linear phase.
    void setLinearPhase (bool on);

    juce::AudioProcessorValueTreeState& getHostParameters() noexcept { return hostParameters; }
    juce::AudioProcessorValueTreeState& getInternalParameters() noexcept { return internalParameters; }
    ProcessorSharedState& getSharedState() noexcept { return sharedState; }

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    void processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void latencyChanged (int newLatency);
    void notifyStateChanged();

    juce::AudioProcessorValueTreeState hostParameters;
    DummyAudioProcessor dummyProcessor;
    juce::AudioProcessorValueTreeState internalParameters;
    ProcessorSharedState sharedState;
    const ControlMapping controlMapping;

    double sampleRate = 0.0;
    int blockSize = 0;

    ModePair requestedMode;
    bool linearPhase = false;
    std::atomic<int> pendingModeIndex { -1 }; // written by any thread, consumed on the message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessor)
};
} // namespace quorvane
