#pragma once

#include "ControlMapping.h"
#include "ControlSourceIndices.h"
#include "DummyAudioProcessor.h"
#include "ModeSelection.h"
#include "ProcessorSharedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace tarvex
{
class DataModelBool;
class DataModelDeviceBase;
class EngineContext;
} // namespace tarvex

namespace tarvexlib::TarvexCore
{
class TarvexInstance;
}

namespace quorvane
{
// The plug-in: twelve host parameters and seven private ones, mapped every block onto the engine,
// which runs one of the nine mode documents. The private "poperation" picks the mode, "povs" the
// engine's oversampling and "plinp" linear-phase band splitting; the band links act in the
// per-block mapping.
class QuorvaneAudioProcessor final : public juce::AudioProcessor,
                                     private juce::AudioProcessorValueTreeState::Listener,
                                     private juce::AsyncUpdater,
                                     private juce::Timer
{
public:
    using EngineHolder = std::unique_ptr<tarvexlib::TarvexCore::TarvexInstance>;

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

    // Message thread. Loads the document of a mode unless that mode was the last one loaded (which
    // counts as success), then adds the control sources for dry gain, wet gain and the crossovers.
    // A load that fails leaves the previous mode, its indices and its control sources in place.
    bool loadFactoryDocument (ModePair mode);
    // The same with the document given: what a load of the mode does with other bytes.
    bool loadFactoryDocument (ModePair mode, const EmbeddedResource& document);

    // Message thread. Switches the loaded mode's split device, and every later one's, to linear
    // phase.
    void setLinearPhase (bool on);

    juce::AudioProcessorValueTreeState& getHostParameters() noexcept { return hostParameters; }
    juce::AudioProcessorValueTreeState& getInternalParameters() noexcept { return internalParameters; }
    ProcessorSharedState& getSharedState() noexcept { return sharedState; }
    EngineHolder& getEngineInstance() noexcept { return engineInstance; }
    ControlSourceIndices::Indices getControlSources() const noexcept { return controlSources.load(); }

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void latencyChanged (int newLatency);
    void takeEngineLatency();
    int reportedLatency() const;
    tarvex::EngineContext& engineContext() noexcept;
    void notifyStateChanged();
    void applyPendingChanges();
    void waitForPendingChanges();

    void setOversampling (int exponent);
    void findModeElements();
    tarvex::DataModelDeviceBase* findSplitDevice() const;
    tarvex::DataModelBool* findLinearPhaseSwitch() const;

    juce::AudioProcessorValueTreeState hostParameters;
    DummyAudioProcessor dummyProcessor;
    juce::AudioProcessorValueTreeState internalParameters;
    EngineHolder engineInstance;
    ProcessorSharedState sharedState;
    const ControlMapping controlMapping;

    double sampleRate = 0.0;
    int blockSize = 0;

    // The framework's latency field is a plain int; restores on other threads and the engine's
    // reports on the message thread read and write it under this lock.
    juce::CriticalSection latencyLock;

    ControlSourceIndices controlSources; // written by loads, read by every block
    int splitDeviceIndex = -1;
    int linearPhaseParameterIndex = -1;
    ModePair requestedMode;
    std::atomic<int> requestedModeIndex { -1 }; // the same, for changes arriving on other threads
    bool linearPhase = false;

    // Private changes made off the message thread, applied there; -1 = none.
    std::atomic<int> pendingModeIndex { -1 };
    std::atomic<int> pendingLinearPhase { -1 };
    std::atomic<int> pendingOversampling { -1 };

    // Counts of such changes asked for and applied, so an offline block can wait for them.
    std::atomic<int> changesRequested { 0 };
    std::atomic<int> changesApplied { 0 };
    std::atomic<int> changesGivenUp { 0 }; // not waited for again once a wait has given up

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessor)
};
} // namespace quorvane
