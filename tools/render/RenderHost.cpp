/*
 * Hosts the built plug-in through JUCE's VST3 format. loadPlugin has FoundPlugin load the module
 * first, then lets JUCE scan and instantiate it, with KeptWorkingFolder restoring the working
 * folder afterwards. applyPrivateSettings reaches mode, oversampling and linear phase by editing
 * the plug-in's chunk inside JUCE's host state and restoring it, so it belongs before render,
 * whose offline prepare applies it. render sets one input and one output bus of the input's
 * channel count and prepares through prepareSettled. It then feeds blocks from a
 * tools::RenderStream through the plug-in and back until the input ends or a write fails, asking
 * the module itself for its latency.
 */
#include "RenderHost.h"

#include "processor/ParameterIds.h"

#include "CommandLineText.h"
#include "RealTimePacing.h"
#include "SignalFigures.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvane::render
{
namespace
{
    // Names of the elements that hold private values in the chunk: <PARAM id=… value=…/> inside
    // "Internal".
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // Sets one private parameter in the plug-in's own chunk (its "Internal" child).
    void setPrivateValue (juce::XmlElement& chunk, const juce::String& id, double value)
    {
        // Both the Internal child and the PARAM element are created when missing, so a chunk that
        // never held the value still gets it; an existing one has its value replaced.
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

    // The latency the plug-in reports now, asked of the module itself: JUCE's host reads it before
    // it activates the plug-in and later only when a restart request has come through two message
    // loops (the plug-in's own and this one).
    int reportedLatency (juce::AudioPluginInstance& plugin)
    {
        // Only a VST3 client fills component; any other instance, or one without IAudioProcessor,
        // falls back to the latency JUCE has stored.
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        plugin.getExtensions (visitor);

        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        if (visitor.component == nullptr
            || visitor.component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk
            || processor == nullptr)
            return plugin.getLatencySamples();

        const auto latency = (int) processor->getLatencySamples();
        // queryInterface added a reference to processor, which is released here once the latency
        // is read.
        processor->release();
        return latency;
    }

    // The working folder itself, held open. The framework makes a module's folder the working
    // folder while it loads it, then goes back by the earlier folder's name, which by then may lead
    // elsewhere (a folder renamed, or swapped for a link) or nowhere (a removed folder, one deeper
    // than names go, one whose parent the user may not search); relative names and /proc/self/cwd
    // are found from the working folder, so the folder itself is gone back to.
    class KeptWorkingFolder
    {
    public:
        // O_PATH opens the folder without needing read permission on it. If opening fails, folder
        // is -1 and goBack reports success without moving.
        KeptWorkingFolder() : folder (::open (".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
        ~KeptWorkingFolder()
        {
            if (folder >= 0)
                ::close (folder);
        }
        KeptWorkingFolder (const KeptWorkingFolder&) = delete;
        KeptWorkingFolder& operator= (const KeptWorkingFolder&) = delete;

        // Empty once back there, or why not.
        juce::String goBack() const
        {
            // fchdir goes back by descriptor, reaching the same folder even after a rename.
            if (folder < 0 || ::fchdir (folder) == 0)
                return {};
            return "cannot go back to the working folder after loading the plug-in: " + juce::String (std::strerror (errno));
        }

    private:
        const int folder;
    };
} // namespace

juce::File builtPluginBundle()
{
    // The build names the module's shared object: <bundle>/Contents/<arch>-linux/Quorvane.so.
    return juce::File (QUORVANE_VST3_MODULE_FILE).getParentDirectory().getParentDirectory().getParentDirectory();
}

LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    // The full path goes through the name overload, so the bundle is found as any typed name is.
    return loadPlugin (bundle.getFullPathName(), sampleRate, blockSize);
}

LoadedPlugin loadPlugin (const juce::String& bundleName, double sampleRate, int blockSize)
{
    auto found = FoundPlugin::find (bundleName);
    auto loaded = loadPlugin (found, sampleRate, blockSize);
    // found is moved into the result after loading, so the FoundPlugin the instance depends on
    // lives as long as the instance does.
    loaded.found = std::move (found);
    return loaded;
}

LoadedPlugin loadPlugin (const FoundPlugin& plugin, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;
    if (! plugin.wasFound())
    {
        loaded.error = plugin.getError();
        loaded.exitCode = plugin.getExitCode();
        return loaded;
    }
    const auto name = plugin.getBundle().getName();
    juce::String why;
    // The hold lasts until this function returns, covering JUCE's scan and instantiation, which
    // load the module by the path it gives.
    const auto module = plugin.load (why);
    if (module == nullptr)
    {
        // A load failure keeps the default exit code, unusableInput.
        loaded.error = "cannot load the plug-in in " + name + ": " + why;
        return loaded;
    }

    // Opened before JUCE touches the module, so it records the folder that the framework will
    // leave.
    const KeptWorkingFolder workingFolder;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, module->getBundlePath());
    // With no types found, the message blames the module. Otherwise createInstanceFromDescription
    // leaves the instance null on failure, with its reason in loaded.error.
    if (types.isEmpty())
        loaded.error = "no VST3 plug-in found in " + name + ": its module " + plugin.getModule().getName() + " offers no audio effect (or no VST3 factory)";
    else
        loaded.instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, loaded.error);

    // A folder not regained discards even a created instance and replaces any error, since
    // relative names read afterwards would resolve elsewhere.
    if (const auto error = workingFolder.goBack(); error.isNotEmpty())
    {
        loaded.instance.reset();
        loaded.error = error;
    }
    return loaded;
}

bool applyPrivateSettings (juce::AudioPluginInstance& plugin, const PrivateSettings& settings)
{
    // JUCE's VST3 host keeps the module's own state as base64 text in "IComponent": the plug-in's
    // chunk, possibly followed by the wrapper's private data, which a restore does without.
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    // The host state is nested in layers: XML holding the IComponent element, whose text is the
    // base64 of the plug-in's chunk, itself XML. Any layer missing or unreadable returns false
    // before the state is touched.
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
    // The old text is removed first, so the element holds only the new base64 chunk.
    component->deleteAllTextElements();
    component->addTextElement (newChunk.toBase64Encoding());

    juce::MemoryBlock newHostState;
    juce::AudioProcessor::copyXmlToBinary (*hostXml, newHostState);
    // The whole host state goes back, with the rewritten chunk in place of the old one.
    plugin.setStateInformation (newHostState.getData(), (int) newHostState.getSize());
    return true;
}

void prepareSettled (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, bool realtime)
{
    // The offline prepare always comes first, so the plug-in settles whatever mode the render asks
    // for.
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    if (realtime)
    {
        // The built graph is kept through the release: the real-time prepare only switches mode.
        plugin.releaseResources();
        plugin.setNonRealtime (false);
        plugin.prepareToPlay (sampleRate, blockSize);
    }
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // When two parameters share a name, the first case-insensitive match wins.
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
        // Normalised values are spaced evenly over the steps: nine steps give 0, 0.125, …, 1. A
        // missing Mode parameter, or one with a single step, gives an empty list.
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
    // On a miss, every parameter's name is listed, quoted, in the error; the result holds the name
    // typed and no text.
    for (auto* parameter : plugin.getParameters())
        names.add (parameter->getName (256).quoted());
    return { name, {},
             "no parameter called " + tools::shownArgument (name).quoted() + " (parameters: " + tools::shownArgument (names.joinIntoString (", ")) + ")" };
}

RenderResult render (juce::AudioPluginInstance& plugin, tools::AudioInput& input, const RenderOptions& options,
                     const tools::RenderStream::Writer& write, std::ostream* progress)
{
    const auto numChannels = input.getNumChannels();
    // canonicalChannelSet gives mono for one channel and stereo for two; the same set is used for
    // input and output.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    plugin.setBusesLayout (layout);

    prepareSettled (plugin, options.sampleRate, options.blockSize, options.realtime);

    tools::RenderStream stream (input, { options.blockSize, options.sampleRate, options.align }, write, progress);
    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    double processingSeconds = 0.0;
    bool writeFailed = false;

    // Read after prepareSettled, once the graph has settled, so the stream aligns by the latency
    // of the graph that will run.
    stream.setLatency (reportedLatency (plugin));
    const tools::RealTimePacing pacing (options.sampleRate);

    for (juce::int64 start = 0; ! writeFailed; )
    {
        // A zero length ends the loop, at the input's end or on a stop.
        const auto length = stream.nextBlock (block);
        if (length == 0)
            break;
        // start counts the samples fed before this block, so each block waits until its own audio
        // is due.
        if (options.realtime)
            pacing.waitUntilDue (start);
        start += length;

        const auto began = juce::Time::getMillisecondCounterHiRes();
        if (options.bypassed)
            plugin.processBlockBypassed (block, midi);
        else
            plugin.processBlock (block, midi);
        // Only processing is timed, not pacing or writing.
        processingSeconds += (juce::Time::getMillisecondCounterHiRes() - began) * 0.001;
        // Cleared every block so that events the plug-in leaves in it are not fed back.
        midi.clear();
        writeFailed = ! stream.takeOutput (block, length);
    }

    RenderResult result;
    // Latency is read again after rendering, as the plug-in reports it then, before resources are
    // released.
    result.latencySamples = reportedLatency (plugin);
    plugin.releaseResources();

    result.alignedBy = stream.getAlignedBy();
    result.inputSamples = stream.getInputSamples();
    result.stopped = stream.wasStopped();
    result.warnings = stream.getWarnings (result.latencySamples);
    result.figures = stream.getFigures();
    result.finite = result.figures.nonFiniteSamples == 0;
    result.peak = result.figures.overallPeak();
    result.rms = result.figures.overallRms();
    // Seconds of input over seconds of processing: 480000 samples at 48000 Hz processed in 2 s
    // give 5.0. It is zero when nothing was timed.
    result.realTimeFactor = processingSeconds > 0 ? ((double) result.inputSamples / options.sampleRate) / processingSeconds : 0.0;
    return result;
}

RenderResult render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, const RenderOptions& options)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    int written = 0;
    tools::BufferInput source (input);
    // The stream hands each block's output here; it is appended at written, so output fills in
    // order.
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
