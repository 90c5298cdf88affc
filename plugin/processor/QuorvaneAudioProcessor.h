#pragma once

#include "ControlMapping.h"
#include "ControlSourceIndices.h"
#include "DummyAudioProcessor.h"
#include "ModeSelection.h"
#include "ProcessorSharedState.h"
#include "SettingsLatency.h"
#include "ToldLatency.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>

namespace tarvex
{
class DataModelBool;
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
                                     private juce::AsyncUpdater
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

    // Loads the document of a mode unless that mode was the last one loaded (which counts as
    // success), then adds the control sources for dry gain, wet gain and the crossovers. A load
    // that fails leaves the previous mode, its indices and its control sources in place. On the
    // message thread, or offline on a host's thread that needs a restore's mode (see
    // takePendingChanges); loads never overlap.
    bool loadFactoryDocument (ModePair mode);
    // The same with the document given: what a load of the mode does with other bytes.
    bool loadFactoryDocument (ModePair mode, const EmbeddedResource& document);

    // Switches the loaded mode's split device, and every later one's, to linear phase; the host
    // hears of a change. On the same threads as a load.
    void setLinearPhase (bool on);

    juce::AudioProcessorValueTreeState& getHostParameters() noexcept { return hostParameters; }
    juce::AudioProcessorValueTreeState& getInternalParameters() noexcept { return internalParameters; }
    ProcessorSharedState& getSharedState() noexcept { return sharedState; }
    EngineHolder& getEngineInstance() noexcept { return engineInstance; }
    ControlSourceIndices::Indices getControlSources() const noexcept { return controlSources.load(); }

    // The latency the host is told, for a format wrapper to read on any thread (the framework's
    // own field is a plain int, written on the threads that decide it).
    int getToldLatency() const noexcept { return toldLatency.told(); }

    // A format wrapper's host set up processing at this rate, to prepare the plug-in at it later
    // (the VST3 wrapper's setupProcessing): from now on the host is told the latency the settings
    // have at that rate, as it reads it before it activates the plug-in. Not on the audio thread.
    void rateSetUp (double sampleRate);

    // Where the settings' latencies this instance tells are measured; for tests.
    SettingsLatency& getSettingsLatency() noexcept { return settingsLatency; }

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    void processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);

    // Hands an input to toldLatency under latencyLock, and tells the host what it answers.
    template <typename Input>
    void decideLatency (Input&& input);

    // The same for an input that needs the latency of the settings the private parameters hold at
    // the host's rate, when `needed` says so under the lock: measured outside the lock (the first
    // measurement of settings takes tens of milliseconds) and then, under it, handed to the input
    // only if the settings and the rate are still the ones measured, else measured again. So the
    // last to decide always decides with what is current, and none tells a latency of settings
    // or a rate that were replaced meanwhile. Nothing at a rate no graph is built at.
    template <typename Needed, typename Input>
    void decideWithSettingsLatency (Needed&& needed, Input&& input);

    struct SettingsAtRate
    {
        LatencySettings settings;
        double rate = 0.0;

        // The rate by its bits: whatever a host sets up (a NaN included) equals itself, so that a
        // decision measures again only when something really changed.
        bool operator== (const SettingsAtRate& other) const noexcept
        {
            return settings == other.settings && std::bit_cast<std::uint64_t> (rate) == std::bit_cast<std::uint64_t> (other.rate);
        }
    };
    SettingsAtRate currentSettings() const;

    void settingChanged();
    void notifyStateChanged();

    void applyChangesHereOrSoon();
    bool hasPendingChanges() const noexcept;
    void takePendingChanges();
    void applyPendingChanges();

    // Under documentLock; true when the host is to hear of the change.
    bool applyLinearPhase (bool on);
    bool applyOversampling (int exponent);
    void findModeElements();
    tarvex::DataModelBool* findLinearPhaseSwitch();

    juce::AudioProcessorValueTreeState hostParameters;
    DummyAudioProcessor dummyProcessor;
    juce::AudioProcessorValueTreeState internalParameters;
    EngineHolder engineInstance;
    SettingsLatency settingsLatency;
    ProcessorSharedState sharedState;
    const ControlMapping controlMapping;

    // The rate the host set up or prepared last, which the settings' latency is told at; written
    // by set-ups and prepares, read by restores and changes on any of the host's threads.
    std::atomic<double> hostRate { 0.0 };
    int blockSize = 0;

    // What the host is told is decided under this lock, on the threads of restores, changes,
    // set-ups and prepares and the message thread (the engine's reports); the framework's latency
    // field is written under it too. Taken after documentLock, never before it; held while the
    // host is told, never while a latency is measured.
    juce::CriticalSection latencyLock;
    ToldLatency toldLatency;
    double preparedRate = 0.0; // the engine's, from the prepare's decision on; under latencyLock

    // Loads and the linear-phase and oversampling settings change the document under this, on
    // the message thread or offline on a host's thread; never held across a call to the host.
    juce::CriticalSection documentLock;

    ControlSourceIndices controlSources; // written by loads, read by every block
    int splitDeviceIndex = -1;
    int linearPhaseParameterIndex = -1;
    ModePair requestedMode;
    std::atomic<int> requestedModeIndex { -1 }; // the same, for changes arriving on other threads
    bool linearPhase = false;

    // Private changes made off the message thread, applied there or by an offline prepare or
    // block that needs them first; -1 = none.
    std::atomic<int> pendingModeIndex { -1 };
    std::atomic<int> pendingLinearPhase { -1 };
    std::atomic<int> pendingOversampling { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessor)
};
} // namespace quorvane
