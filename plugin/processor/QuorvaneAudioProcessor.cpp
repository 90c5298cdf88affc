#include "QuorvaneAudioProcessor.h"

#include "ParameterIds.h"
#include "ParameterLayouts.h"
#include "PluginDescriptor.h"
#include "SplitDevice.h"
#include "StateChunk.h"
#include "editor/QuorvaneAudioProcessorEditor.h"

#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"

#include <utility>


namespace quorvane
{
namespace
{
    namespace core = tarvexlib::TarvexCore;

    const char* const listenedParameters[] = {
        ParameterIds::mode, ParameterIds::oversampling, ParameterIds::linearPhase,
        ParameterIds::band12Link, ParameterIds::band23Link,
    };

    // The elements of a mode document the editor shows, per band.
    const char* const bandInputNames[] = { "Src 1", "Src 2", "Src 3" };
    const char* const bandOutputNames[] = { "Gain Low 2", "Gain Mid 2", "Gain High 2" };
    const char* const bandEnvelopeNames[] = { "EnvFol 2 Low", "EnvFol 2 Mid", "EnvFol 2 High" };

    // The element of a container at an index; null out of range (-1 included) and for an element
    // of another kind.
    template <typename Unit>
    Unit* elementAt (const tarvex::DataModelContainerBase& container, int index)
    {
        return dynamic_cast<Unit*> (container.getElement (index));
    }
} // namespace

QuorvaneAudioProcessor::QuorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hostParameters (*this, nullptr, "Quorvane", createParameterLayout()),
      internalParameters (dummyProcessor, nullptr, "Internal", createInternalParameterLayout()),
      engineInstance (std::make_unique<tarvexlib::TarvexCore::TarvexInstance>()),
      controlMapping (hostParameters, internalParameters)
{
    engineInstance->latencyCallback = [this] (int latency)
    {
        decideLatency ([latency] (ToldLatency& told) { return told.engineLatencyChanged (latency); });
    };
    engineInstance->buildCallback = [this] (const tarvex::BuildReport& report)
    {
        decideLatency ([&report] (ToldLatency& told) { return told.buildsReported (report); });
    };

    sharedState.hostParameters = &hostParameters;
    sharedState.internalParameters = &internalParameters;
    sharedState.engineInstance = &engineInstance;

    // The private "poperation" starts at 0, which names this document.
    loadFactoryDocument (modeFromIndex (0));

    for (const auto* id : listenedParameters)
        internalParameters.addParameterListener (id, this);
}

QuorvaneAudioProcessor::~QuorvaneAudioProcessor()
{
    cancelPendingUpdate();
    for (const auto* id : listenedParameters)
        internalParameters.removeParameterListener (id, this);

    // The editor's references to document elements go before the document does; then the runtime
    // (and its builder thread), then the document; the parameter sets outlive both.
    sharedState.bandMeters = {};
    engineInstance.reset();
}

//==============================================================================
const juce::String QuorvaneAudioProcessor::getName() const { return PluginDescriptor::name; }
double QuorvaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvaneAudioProcessor::acceptsMidi() const { return false; }
bool QuorvaneAudioProcessor::producesMidi() const { return false; }
bool QuorvaneAudioProcessor::hasEditor() const { return true; }
int QuorvaneAudioProcessor::getNumPrograms() { return 1; }
int QuorvaneAudioProcessor::getCurrentProgram() { return 0; }
void QuorvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorvaneAudioProcessor::getProgramName (int) { return {}; }
void QuorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* QuorvaneAudioProcessor::createEditor()
{
    return new QuorvaneAudioProcessorEditor (*this, sharedState);
}

bool QuorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void QuorvaneAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    hostRate.store (newSampleRate);
    blockSize = maximumExpectedSamplesPerBlock;

    // Offline, the processor has settled when this returns, on whatever thread: what a restore
    // asked for is applied (here, if the message thread has not applied it yet), the engine's
    // graph is built and taken over, and the latency reported is that graph's, so a host that
    // reads it right after the call compensates the render it starts. The engine's own report of
    // it follows on the message thread.
    const bool offline = isNonRealtime();
    auto& runtime = *engineInstance->runtime;
    runtime.stopOfflineWaits (false); // a release stopped them
    takePendingChanges();

    const auto inputChannels = [this] (int bus) { return bus < getBusCount (true) ? getChannelCountOfBus (true, bus) : 0; };
    core::prepare (engineInstance, newSampleRate, blockSize, inputChannels (0), inputChannels (1), offline);

    // At a new rate the graph that played was built for another one, a restore may have been told
    // at another rate (or at the saved one), and settings changed while inactive may not have
    // their graph yet: a host that reads the latency as it activates the plug-in is told that of
    // the settings at this rate, which stands until their graph plays.
    decideWithSettingsLatency ([&] (const ToldLatency& told)
                               {
                                   // A restore writing its settings decides after this, at this rate.
                                   return ! told.isRestoring()
                                       && (newSampleRate != preparedRate || told.isHolding()
                                           || ! runtime.getBuildReport().playing.isBuiltFor (runtime.getLastRequest()));
                               },
                               [&] (ToldLatency& told, std::optional<int> latency)
                               {
                                   preparedRate = newSampleRate;
                                   return told.prepared (latency, runtime.getLastRequest(), runtime.getBuildReport());
                               });

    if (offline)
        decideLatency ([&runtime] (ToldLatency& told) { return told.buildsReported (runtime.getBuildReport()); });
}

void QuorvaneAudioProcessor::releaseResources()
{
    core::release (engineInstance);
}

void QuorvaneAudioProcessor::reset()
{
    core::reset (engineInstance);
}

void QuorvaneAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    core::setNonRealtime (engineInstance, isNonRealtime);
}

void QuorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, false);
}

void QuorvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypass keeps the engine running and mutes like "Enable" off.
    processBlockInternal (buffer, midi, true);
}

void QuorvaneAudioProcessor::processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    takePendingChanges();
    auto& engine = *engineInstance;

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            engine.bpm = position->getBpm().orFallback (120.0);
            engine.isPlaying = position->getIsPlaying();
            engine.ppqPosition = position->getPpqPosition().orFallback (0.0);
        }
    }

    // The engine's own dry and wet amounts stay fixed; the processor's control sources carry the
    // host's dry and wet gains instead. The trigger thresholds keep their defaults.
    const auto controls = controlMapping.read (bypassed);
    auto& live = engine.liveHostValues;
    live.macro = controls.macros;
    live.dryGain = 0.0f;
    live.wetGain = 1.0f;
    live.outputGain = 1.0f;
    engine.meteringRequested = sharedState.meterReaders.load (std::memory_order_relaxed) > 0;

    const auto sources = controlSources.load();
    core::setMacroValue (engineInstance, sources.wetGain, controls.wetGain);
    core::setMacroValue (engineInstance, sources.dryGain, controls.dryGain);
    for (size_t i = 0; i < sources.crossovers.size(); ++i)
        if (sources.crossovers[i] >= 0)
            core::setMacroValue (engineInstance, sources.crossovers[i], controls.crossovers[i]);

    // The engine sanitises the input it takes in.
    core::process (engineInstance, buffer, midi);

    sharedState.lastProcessTimeMs.store (juce::Time::currentTimeMillis());
    sharedState.muted.store (controls.muted);
}

void QuorvaneAudioProcessor::rateSetUp (double sampleRate)
{
    if (hostRate.exchange (sampleRate) == sampleRate)
        return;

    // Back at the rate the engine is prepared at, its requests are for this rate again.
    auto& runtime = *engineInstance->runtime;
    decideWithSettingsLatency ([] (const ToldLatency& told) { return ! told.isRestoring(); },
                               [this, &runtime] (ToldLatency& told, std::optional<int> latency)
                               {
                                   if (hostRate.load() == preparedRate)
                                       return told.prepared (latency, runtime.getLastRequest(), runtime.getBuildReport());
                                   return told.rateSetUp (latency);
                               });
}

//==============================================================================
template <typename Input>
void QuorvaneAudioProcessor::decideLatency (Input&& input)
{
    // The framework notifies the host only when the value differs; a host that reads the latency
    // as it hears of that reads the new one.
    const juce::ScopedLock sl (latencyLock);
    if (const auto answer = input (toldLatency))
        setLatencySamples (*answer);
}

template <typename Needed, typename Input>
void QuorvaneAudioProcessor::decideWithSettingsLatency (Needed&& needed, Input&& input)
{
    // Whoever changes the settings or the rate decides after the change, so whoever decides last
    // sees the last of them.
    std::optional<SettingsAtRate> measuredFor;
    std::optional<int> latency;
    for (;;)
    {
        {
            const juce::ScopedLock sl (latencyLock);
            const auto current = currentSettings();
            const bool wanted = needed (std::as_const (toldLatency));
            if (! wanted || measuredFor == current)
            {
                if (const auto answer = input (toldLatency, wanted ? latency : std::nullopt))
                    setLatencySamples (*answer);
                return;
            }
            measuredFor = current;
        }
        latency = settingsLatency.measure (measuredFor->settings, measuredFor->rate);
    }
}

QuorvaneAudioProcessor::SettingsAtRate QuorvaneAudioProcessor::currentSettings() const
{
    const auto raw = [this] (const char* id) { return internalParameters.getRawParameterValue (id)->load(); };
    return { { modeFromIndex (juce::roundToInt (raw (ParameterIds::mode))), raw (ParameterIds::linearPhase) > 0.5f,
               juce::roundToInt (raw (ParameterIds::oversampling)) },
             hostRate.load() };
}

//==============================================================================
void QuorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateChunk::write (hostParameters, internalParameters, getToldLatency(), destData);
}

void QuorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restoreBegins = [this]
    {
        const juce::ScopedLock sl (latencyLock);
        toldLatency.restoreBegins();
    };
    if (const auto saved = StateChunk::read (data, sizeInBytes, hostParameters, internalParameters, getToldLatency(), restoreBegins))
    {
        // The restored settings' latency at the host's rate; the saved one (as it was at the rate
        // the state was saved at) only while the plug-in has no rate.
        decideWithSettingsLatency ([] (const ToldLatency&) { return true; },
                                   [saved] (ToldLatency& told, std::optional<int> latency) { return told.restored (latency.value_or (*saved)); });

        // The restore's changes reach the document here or soon, as they were asked for, and with
        // them the request that its graph is built for.
        applyChangesHereOrSoon();
    }
}

//==============================================================================
void QuorvaneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::mode)
    {
        const auto modeIndex = juce::roundToInt (newValue);
        if (modeIndex != requestedModeIndex.load())
            notifyStateChanged();
        pendingModeIndex.store (modeIndex);
        settingChanged();
    }
    else if (parameterID == ParameterIds::linearPhase)
    {
        pendingLinearPhase.store (newValue > 0.5f ? 1 : 0);
        settingChanged();
    }
    else if (parameterID == ParameterIds::oversampling)
    {
        pendingOversampling.store (juce::roundToInt (newValue));
        settingChanged();
    }
    else if (parameterID == ParameterIds::band12Link || parameterID == ParameterIds::band23Link)
    {
        notifyStateChanged();
    }
}

void QuorvaneAudioProcessor::settingChanged()
{
    // Counted in once queued, so that no hold ends on a graph built without it.
    {
        const juce::ScopedLock sl (latencyLock);
        toldLatency.settingChanged();
    }
    applyChangesHereOrSoon();
}

void QuorvaneAudioProcessor::applyChangesHereOrSoon()
{
    // Changes made on the message thread are applied at once; changes from other threads
    // collapse into one application of the last of each, on the message thread, unless an
    // offline prepare or block needs them first.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        applyPendingChanges();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void QuorvaneAudioProcessor::handleAsyncUpdate()
{
    applyPendingChanges();
}

bool QuorvaneAudioProcessor::hasPendingChanges() const noexcept
{
    return pendingModeIndex.load() >= 0 || pendingLinearPhase.load() >= 0 || pendingOversampling.load() >= 0;
}

void QuorvaneAudioProcessor::takePendingChanges()
{
    // Offline, a prepare or a block renders what a restore on another thread asked for. It applies
    // it itself rather than wait for the message thread, which may be inside a call to the host
    // that waits for this very thread; when that thread is applying it right now, the lock waits
    // for the document work only, never for a call to the host. Real time leaves it to the
    // message thread.
    if (isNonRealtime())
        applyPendingChanges();
}

void QuorvaneAudioProcessor::applyPendingChanges()
{
    // Whichever thread comes first applies each change once; the host hears of it afterwards,
    // with no lock of ours held.
    bool stateChanged = false;
    std::uint32_t changes = 0, request = 0;
    auto& runtime = *engineInstance->runtime;
    {
        const juce::ScopedLock sl (documentLock);

        // Every restore and setting change counted in by now has queued its changes: those taken
        // below bring it into the document, with the requests its graph is built for.
        bool bringsIn = false;
        {
            const juce::ScopedLock latency (latencyLock);
            changes = toldLatency.changesBegun();
            bringsIn = toldLatency.hasChangesToApply();
        }

        if (const auto modeIndex = pendingModeIndex.exchange (-1); modeIndex >= 0)
            loadFactoryDocument (modeFromIndex (modeIndex));
        if (const auto on = pendingLinearPhase.exchange (-1); on >= 0)
            stateChanged = applyLinearPhase (on != 0) || stateChanged;
        if (const auto exponent = pendingOversampling.exchange (-1); exponent >= 0)
            stateChanged = applyOversampling (exponent) || stateChanged;

        // A restore or a change whose settings ask for no new graph (the same state restored
        // again) still gets the graph of settings whose last build ended without one.
        if (bringsIn)
            runtime.requestFailedBuildAgain();

        request = runtime.getLastRequest();
    }

    // While a hold stands, what is held follows the settings.
    decideWithSettingsLatency ([] (const ToldLatency& told) { return told.isHolding() && ! told.isRestoring(); },
                               [&] (ToldLatency& told, std::optional<int> latency)
                               { return told.changesApplied (changes, request, runtime.getBuildReport(), latency); });

    if (stateChanged)
        notifyStateChanged();
}

//==============================================================================
bool QuorvaneAudioProcessor::loadFactoryDocument (ModePair mode)
{
    return loadFactoryDocument (mode, modeDocument (mode));
}

bool QuorvaneAudioProcessor::loadFactoryDocument (ModePair mode, const EmbeddedResource& document)
{
    const juce::ScopedLock sl (documentLock);
    if (mode == requestedMode)
        return true;

    // No block writes control sources while the document changes under them.
    const auto previousSources = controlSources.load();
    controlSources.publish ({});

    if (! core::loadDocument (engineInstance, document.data, (size_t) document.size))
    {
        // The engine kept the previous document, and with it the previous control sources.
        controlSources.publish (previousSources);
        return false;
    }

    requestedMode = mode;
    requestedModeIndex.store (modeIndexOf (mode));
    findModeElements();
    return true;
}

void QuorvaneAudioProcessor::findModeElements()
{
    const auto split = SplitDevice::find (*engineInstance->dataModel);
    splitDeviceIndex = split.deviceIndex();
    linearPhaseParameterIndex = SplitDevice::findLinearPhaseIndex (*engineInstance->dataModel, splitDeviceIndex);
    if (auto* linearPhaseSwitch = findLinearPhaseSwitch())
        linearPhaseSwitch->setValue (linearPhase);

    // Looked up now, before the control sources below change the lists, and kept: the editor
    // reads these, never the lists the builder thread rewrites.
    const auto& document = *engineInstance->dataModel;
    std::array<int, 3> inputs {}, outputs {}, envelopes {};
    std::array<ProcessorSharedState::BandMeterSources, 3> meters;
    for (size_t band = 0; band < 3; ++band)
    {
        inputs[band] = core::findDeviceIndex (engineInstance, bandInputNames[band]);
        outputs[band] = core::findDeviceIndex (engineInstance, bandOutputNames[band]);
        envelopes[band] = core::findModSourceIndex (engineInstance, bandEnvelopeNames[band]);
        meters[band] = { elementAt<tarvex::DataModelDeviceBase> (document.getDevices(), inputs[band]),
                         elementAt<tarvex::DataModelDeviceBase> (document.getDevices(), outputs[band]),
                         elementAt<tarvex::DataModelModSourceBase> (document.getModSources(), envelopes[band]) };
    }

    // Control sources: dry, then wet, then the crossovers; each addition restarts the build.
    const auto gainTarget = [this] (const char* device) { return core::findModTargetIndex (engineInstance, core::findDeviceIndex (engineInstance, device), "gain"); };
    ControlSourceIndices::Indices sources;
    sources.dryGain = core::addMacroControl (engineInstance, gainTarget ("Gain Dry"));
    sources.wetGain = core::addMacroControl (engineInstance, gainTarget ("Gain Wet"));

    std::array<int, 2> crossoverTargets { -1, -1 };
    if (split.twoBandIndex >= 0)
        crossoverTargets = { core::findModTargetIndex (engineInstance, split.twoBandIndex, "crossfreq"), -1 };
    else if (split.threeBandIndex >= 0)
        crossoverTargets = { core::findModTargetIndex (engineInstance, split.threeBandIndex, "crossfreqlow"),
                             core::findModTargetIndex (engineInstance, split.threeBandIndex, "crossfreqhi") };

    for (size_t i = 0; i < crossoverTargets.size(); ++i)
        sources.crossovers[i] = core::addMacroControl (engineInstance, crossoverTargets[i]);

    {
        // A load may run on a host's thread while the editor reads these on the message thread.
        const juce::SpinLock::ScopedLockType lock (sharedState.elementsLock);
        sharedState.loadedBandIndex = requestedMode.bandIndex;
        sharedState.loadedCharacter = requestedMode.character;
        sharedState.bandInputDevice = inputs;
        sharedState.bandOutputDevice = outputs;
        sharedState.bandEnvelopeSource = envelopes;
        sharedState.crossoverModTarget = crossoverTargets;
        sharedState.bandMeters.swap (meters);
    }
    controlSources.publish (sources);
}

tarvex::DataModelBool* QuorvaneAudioProcessor::findLinearPhaseSwitch()
{
    return SplitDevice::linearPhaseSwitch (*engineInstance->dataModel, splitDeviceIndex, linearPhaseParameterIndex);
}

void QuorvaneAudioProcessor::setLinearPhase (bool on)
{
    bool changed = false;
    {
        const juce::ScopedLock sl (documentLock);
        changed = applyLinearPhase (on);
    }
    if (changed)
        notifyStateChanged();
}

bool QuorvaneAudioProcessor::applyLinearPhase (bool on)
{
    if (auto* linearPhaseSwitch = findLinearPhaseSwitch())
        linearPhaseSwitch->setValue (on);
    const bool changed = on != linearPhase;
    linearPhase = on;
    return changed;
}

bool QuorvaneAudioProcessor::applyOversampling (int exponent)
{
    auto& oversampling = engineInstance->dataModel->getOversampling();
    if (oversampling.getLiveValue() == exponent)
        return false;
    oversampling.setValue (exponent);
    return true;
}

void QuorvaneAudioProcessor::notifyStateChanged()
{
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}
} // namespace quorvane

// The format wrappers create the plug-in through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quorvane::QuorvaneAudioProcessor();
}
