#include "RenderHost.h"

#include "processor/ParameterIds.h"

#include "SignalFigures.h"

namespace quorvane::render
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // Sets one private parameter in the plug-in's own chunk (its "Internal" child).
    void setPrivateValue (juce::XmlElement& chunk, const juce::String& id, double value)
    {
        auto* internal = chunk.getChildByName ("Internal");
        if (internal == nullptr)
            internal = chunk.createNewChildElement ("Internal");

        auto* param = internal->getChildByAttribute (idProperty.toString(), id);
        if (param == nullptr)
        {
            param = internal->createNewChildElement (paramType.toString());
            param->setAttribute (idProperty, id);
        }
        param->setAttribute (valueProperty, value);
    }

    // Pumps this thread's message loop, where the plug-in's latency reports reach the host.
    void pumpMessages (int milliseconds)
    {
        if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
            if (messageManager->isThisTheMessageThread())
                messageManager->runDispatchLoopUntil (milliseconds);
    }
} // namespace

juce::File builtPluginBundle()
{
    // The build names the module's shared object: <bundle>/Contents/<arch>-linux/Quorvane.so.
    return juce::File (QUORVANE_VST3_MODULE_FILE).getParentDirectory().getParentDirectory().getParentDirectory();
}

LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        loaded.error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return loaded;
    }
    loaded.instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, loaded.error);
    return loaded;
}

bool applyPrivateSettings (juce::AudioPluginInstance& plugin, const PrivateSettings& settings, int settleMs)
{
    // JUCE's VST3 host keeps the module's own state as base64 text in "IComponent": the plug-in's
    // chunk, possibly followed by the wrapper's private data, which a restore does without.
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return false;

    juce::MemoryBlock componentState;
    if (! componentState.fromBase64Encoding (component->getAllSubText()))
        return false;
    auto chunk = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
    if (chunk == nullptr)
        return false;

    if (settings.modeIndex)
        setPrivateValue (*chunk, ParameterIds::mode, *settings.modeIndex);
    if (settings.oversampling)
        setPrivateValue (*chunk, ParameterIds::oversampling, *settings.oversampling);
    if (settings.linearPhase)
        setPrivateValue (*chunk, ParameterIds::linearPhase, *settings.linearPhase ? 1.0 : 0.0);

    juce::MemoryBlock newChunk;
    juce::AudioProcessor::copyXmlToBinary (*chunk, newChunk);
    component->deleteAllTextElements();
    component->addTextElement (newChunk.toBase64Encoding());

    juce::MemoryBlock newHostState;
    juce::AudioProcessor::copyXmlToBinary (*hostXml, newHostState);
    plugin.setStateInformation (newHostState.getData(), (int) newHostState.getSize());

    // A mode document is loaded on the plug-in's own message thread, after this call returns.
    pumpMessages (settleMs);
    return true;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (256).equalsIgnoreCase (name))
            return parameter;
    return nullptr;
}

juce::StringArray modeChoices (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;
    if (auto* mode = findParameter (plugin, "Mode"))
    {
        const auto steps = mode->getNumSteps();
        for (int i = 0; i < steps && steps > 1; ++i)
            names.add (mode->getText ((float) i / (float) (steps - 1), 256));
    }
    return names;
}

ParameterTextEntry setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    if (auto* parameter = findParameter (plugin, name))
        return enterParameterText (*parameter, text);

    juce::StringArray names;
    for (auto* parameter : plugin.getParameters())
        names.add (parameter->getName (256).quoted());
    return { name, {}, "no parameter called " + name.quoted() + " (parameters: " + names.joinIntoString (", ") + ")" };
}

RenderResult render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, const RenderOptions& options)
{
    const auto numChannels = input.getNumChannels();
    const auto numSamples = input.getNumSamples();
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    plugin.setBusesLayout (layout);

    plugin.setNonRealtime (! options.realtime);
    plugin.prepareToPlay (options.sampleRate, options.blockSize);

    RenderResult result;
    result.output.setSize (numChannels, numSamples);

    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    double processingSeconds = 0.0;

    for (int start = 0; start < numSamples; start += options.blockSize)
    {
        const auto length = std::min (options.blockSize, numSamples - start);
        block.setSize (numChannels, length, false, false, true);
        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);

        const auto began = juce::Time::getMillisecondCounterHiRes();
        if (options.bypassed)
            plugin.processBlockBypassed (block, midi);
        else
            plugin.processBlock (block, midi);
        processingSeconds += (juce::Time::getMillisecondCounterHiRes() - began) * 0.001;
        midi.clear();

        for (int channel = 0; channel < numChannels; ++channel)
            result.output.copyFrom (channel, start, block, channel, 0, length);

        if (start == 0)
            pumpMessages (20); // the first graph's latency report
    }

    pumpMessages (20);
    result.latencySamples = plugin.getLatencySamples();
    plugin.releaseResources();

    const auto figures = tools::measureSignal (result.output);
    result.finite = figures.nonFiniteSamples == 0;
    result.peak = figures.overallPeak();
    result.rms = figures.overallRms();
    result.realTimeFactor = processingSeconds > 0 ? (numSamples / options.sampleRate) / processingSeconds : 0.0;
    return result;
}
} // namespace quorvane::render
