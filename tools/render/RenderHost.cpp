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

RenderResult render (juce::AudioPluginInstance& plugin, tools::AudioInput& input, const RenderOptions& options,
                     const tools::RenderStream::Writer& write, std::ostream* progress)
{
    const auto numChannels = input.getNumChannels();
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    plugin.setBusesLayout (layout);

    plugin.setNonRealtime (! options.realtime);
    plugin.prepareToPlay (options.sampleRate, options.blockSize);

    tools::RenderStream stream (input, { options.blockSize, options.sampleRate, options.align }, write, progress);
    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    double processingSeconds = 0.0;
    bool writeFailed = false;

    for (bool first = true; ! writeFailed; first = false)
    {
        const auto length = stream.nextBlock (block);
        if (length == 0)
            break;

        const auto began = juce::Time::getMillisecondCounterHiRes();
        if (options.bypassed)
            plugin.processBlockBypassed (block, midi);
        else
            plugin.processBlock (block, midi);
        processingSeconds += (juce::Time::getMillisecondCounterHiRes() - began) * 0.001;
        midi.clear();

        if (first)
        {
            pumpMessages (20); // the first graph's latency report
            stream.setLatency (plugin.getLatencySamples());
        }
        writeFailed = ! stream.takeOutput (block, length);
    }

    pumpMessages (20);
    RenderResult result;
    result.latencySamples = plugin.getLatencySamples();
    plugin.releaseResources();

    result.alignedBy = stream.getAlignedBy();
    result.inputSamples = stream.getInputSamples();
    result.stopped = stream.wasStopped();
    result.warnings = stream.getWarnings (result.latencySamples);
    result.figures = stream.getFigures();
    result.finite = result.figures.nonFiniteSamples == 0;
    result.peak = result.figures.overallPeak();
    result.rms = result.figures.overallRms();
    result.realTimeFactor = processingSeconds > 0 ? ((double) result.inputSamples / options.sampleRate) / processingSeconds : 0.0;
    return result;
}

RenderResult render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, const RenderOptions& options)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    int written = 0;
    tools::BufferInput source (input);
    auto result = render (plugin, source, options, [&] (const juce::AudioBuffer<float>& block, int start, int count)
    {
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            output.copyFrom (channel, written, block, channel, start, count);
        written += count;
        return true;
    });
    result.output = std::move (output);
    return result;
}
} // namespace quorvane::render
