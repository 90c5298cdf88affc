#include "RenderHost.h"

#include "processor/ParameterIds.h"

#include <cmath>
#include <span>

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

bool setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    auto* parameter = findParameter (plugin, name);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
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

    double sumOfSquares = 0.0;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = result.output.getReadPointer (channel);
        for (const auto sample : std::span (samples, (size_t) numSamples))
        {
            result.finite = result.finite && std::isfinite (sample);
            result.peak = std::max (result.peak, std::abs (sample));
            sumOfSquares += (double) sample * sample;
        }
    }
    const auto total = (double) numChannels * numSamples;
    result.rms = total > 0 ? (float) std::sqrt (sumOfSquares / total) : 0.0f;
    result.realTimeFactor = processingSeconds > 0 ? (numSamples / options.sampleRate) / processingSeconds : 0.0;
    return result;
}

std::optional<TestSignal> testSignalFromName (const juce::String& name)
{
    if (name == "noise") return TestSignal::noise;
    if (name == "sine") return TestSignal::sine;
    if (name == "impulse") return TestSignal::impulse;
    if (name == "silence") return TestSignal::silence;
    return std::nullopt;
}

juce::AudioBuffer<float> makeTestSignal (TestSignal signal, int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    audio.clear();
    juce::Random random (0x5eed);
    const auto noiseAmplitude = juce::Decibels::decibelsToGain (-12.0f) * std::sqrt (3.0f); // uniform: rms = a / sqrt 3
    const auto sineAmplitude = juce::Decibels::decibelsToGain (-6.0f);
    const auto phaseStep = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = audio.getWritePointer (channel);
        switch (signal)
        {
            case TestSignal::noise:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = noiseAmplitude * (2.0f * random.nextFloat() - 1.0f);
                break;
            case TestSignal::sine:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = sineAmplitude * (float) std::sin (phaseStep * i);
                break;
            case TestSignal::impulse:
                if (numSamples > 0)
                    samples[0] = 1.0f;
                break;
            case TestSignal::silence:
                break;
        }
    }
    return audio;
}

std::optional<juce::AudioBuffer<float>> readAudioFile (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
        return std::nullopt;
    sampleRate = reader->sampleRate;
    return audio;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace quorvane::render
