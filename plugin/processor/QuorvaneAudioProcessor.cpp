#include "QuorvaneAudioProcessor.h"

#include "ParameterIds.h"
#include "ParameterLayouts.h"
#include "PluginDescriptor.h"
#include "StateChunk.h"

namespace quorvane
{
namespace
{
    const char* const listenedParameters[] = {
        ParameterIds::mode, ParameterIds::oversampling, ParameterIds::linearPhase,
        ParameterIds::band12Link, ParameterIds::band23Link,
    };
} // namespace

QuorvaneAudioProcessor::QuorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hostParameters (*this, nullptr, "Quorvane", createParameterLayout()),
      internalParameters (dummyProcessor, nullptr, "Internal", createInternalParameterLayout()),
      controlMapping (hostParameters, internalParameters)
{
    sharedState.hostParameters = &hostParameters;
    sharedState.internalParameters = &internalParameters;

    loadFactoryDocument (modeFromIndex (0));

    for (const auto* id : listenedParameters)
        internalParameters.addParameterListener (id, this);
}

QuorvaneAudioProcessor::~QuorvaneAudioProcessor()
{
    cancelPendingUpdate();
    for (const auto* id : listenedParameters)
        internalParameters.removeParameterListener (id, this);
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
    // Temporary until the product editor lands: the framework's generic editor.
    return new juce::GenericAudioProcessorEditor (*this);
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
    sampleRate = newSampleRate;
    blockSize = maximumExpectedSamplesPerBlock;
}

void QuorvaneAudioProcessor::releaseResources()
{
}

void QuorvaneAudioProcessor::reset()
{
}

void QuorvaneAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
}

void QuorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, false);
}

void QuorvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, true);
}

void QuorvaneAudioProcessor::processBlockInternal (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto controls = controlMapping.read (bypassed);

    // Temporary until the engine is wired in: the audio passes through unchanged.

    sharedState.lastProcessTimeMs.exchange (juce::Time::currentTimeMillis());
    sharedState.muted.exchange (controls.muted);
}

void QuorvaneAudioProcessor::latencyChanged (int newLatency)
{
    // The framework notifies the host only when the value differs.
    setLatencySamples (newLatency);
}

//==============================================================================
void QuorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateChunk::write (hostParameters, internalParameters, getLatencySamples(), destData);
}

void QuorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto latency = StateChunk::read (data, sizeInBytes, hostParameters, internalParameters, getLatencySamples()))
        latencyChanged (*latency);
}

//==============================================================================
void QuorvaneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::mode)
    {
        const auto modeIndex = juce::roundToInt (newValue);
        pendingModeIndex.store (modeIndex);
        if (modeFromIndex (modeIndex) != requestedMode)
            notifyStateChanged();

        // Changes that arrive before the message thread runs collapse into one load of the last.
        cancelPendingUpdate();
        if (juce::MessageManager::existsAndIsCurrentThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
    }
    else if (parameterID == ParameterIds::linearPhase)
    {
        setLinearPhase (newValue > 0.5f);
    }
    else if (parameterID == ParameterIds::oversampling)
    {
        // Temporary until the engine is wired in: nothing to switch.
    }
    else if (parameterID == ParameterIds::band12Link || parameterID == ParameterIds::band23Link)
    {
        notifyStateChanged();
    }
}

void QuorvaneAudioProcessor::handleAsyncUpdate()
{
    const auto modeIndex = pendingModeIndex.exchange (-1);
    if (modeIndex >= 0)
        loadFactoryDocument (modeFromIndex (modeIndex));
}

bool QuorvaneAudioProcessor::loadFactoryDocument (ModePair mode)
{
    if (mode == requestedMode)
        return true;

    // Temporary until the engine is wired in: the mode is only recorded.
    requestedMode = mode;
    sharedState.loadedBandIndex = mode.bandIndex;
    sharedState.loadedCharacter = mode.character;
    return true;
}

void QuorvaneAudioProcessor::setLinearPhase (bool on)
{
    if (on != linearPhase)
        notifyStateChanged();
    linearPhase = on;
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
