#include "EngineRenderTool.h"

#include "AudioFiles.h"
#include "DocumentListing.h"
#include "DocumentValues.h"
#include "EngineDocumentFile.h"
#include "EngineRenderLoop.h"
#include "MediaStates.h"
#include "TypeListing.h"

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/TarvexDataModel.h"

#include <cmath>

namespace quorvane::enginerender
{
namespace
{
    namespace core = tarvexlib::TarvexCore;

    struct Failure
    {
        ExitCode code;
        juce::String message;
    };

    // The audio of a source: a file as it is, or the signal for the given length and channels.
    std::optional<juce::AudioBuffer<float>> audioFor (const AudioSource& source, const EngineRenderOptions& options, int numChannels,
                                                      int numSamples, double& sampleRate, std::optional<Failure>& failure)
    {
        if (source.file == juce::File())
            return tools::makeTestSignal (*source.signal, numChannels, numSamples, sampleRate, options.shape);

        double fileRate = 0.0;
        auto audio = tools::readAudioFile (source.file, fileRate);
        if (! audio)
            failure = Failure { unusableInput, "cannot read the audio file " + source.file.getFullPathName() };
        else if (audio->getNumChannels() < 1 || audio->getNumChannels() > 2)
            failure = Failure { unusableInput, source.file.getFileName() + " has " + juce::String (audio->getNumChannels())
                                                   + " channels; the engine takes mono or stereo" };
        else if (sampleRate > 0.0 && fileRate != sampleRate)
            failure = Failure { badCommandLine, source.file.getFileName() + " is at " + juce::String (fileRate) + " Hz, not "
                                                    + juce::String (sampleRate) + " Hz" };
        if (failure)
            return std::nullopt;

        sampleRate = fileRate;
        return audio;
    }

    // The side-chain audio, cut or padded with silence to the main input's length.
    juce::AudioBuffer<float> fitted (juce::AudioBuffer<float> audio, int numSamples)
    {
        const int had = audio.getNumSamples();
        audio.setSize (audio.getNumChannels(), numSamples, true, true);
        if (numSamples > had)
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                audio.clear (channel, had, numSamples - had);
        return audio;
    }

    juce::File probeFile (const EngineRenderOptions& options, const juce::String& uuid)
    {
        if (options.output == juce::File())
            return juce::File::getCurrentWorkingDirectory().getChildFile ("probe-" + uuid + ".csv");
        return options.output.getSiblingFile (options.output.getFileNameWithoutExtension() + ".probe-" + uuid + ".csv");
    }

    bool writeProbe (const juce::File& file, const ProbeRecording& recording, double fallbackRate)
    {
        const auto rate = recording.engineRate > 0.0 ? recording.engineRate : fallbackRate;
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (! stream.openedOk())
            return false;

        stream << "sample,seconds,value\n";
        for (size_t i = 0; i < recording.values.size(); ++i)
            stream << juce::String ((juce::int64) i) << "," << juce::String ((double) i / rate, 7) << ","
                   << juce::String (recording.values[i], 7) << "\n";
        stream.flush();
        return stream.getStatus().wasOk();
    }

    juce::String decibels (float gain)
    {
        return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain, -999.0f), 2) : juce::String ("-inf");
    }

    juce::String perChannel (const std::vector<float>& values)
    {
        juce::StringArray texts;
        for (const auto value : values)
            texts.add (decibels (value));
        return texts.joinIntoString (" / ") + " dBFS";
    }

    class Session
    {
    public:
        Session (const EngineRenderOptions& o, std::ostream& output) : options (o), out (output) {}

        std::optional<Failure> run()
        {
            juce::String error;
            const auto bytes = readDocumentFile (options.document, error);
            if (! bytes)
                return Failure { unusableInput, error };
            if (! loadDocument (engine, *bytes, error))
                return Failure { unusableInput, error };

            for (const auto& setting : options.settings)
                if (! applySetting (*engine->dataModel, setting, error))
                    return Failure { unusableInput, error };

            if (auto failure = readAudio())
                return failure;

            if (options.list)
            {
                const auto latency = buildOnce (engine, options, sideChain.getNumChannels());
                listDocument (*engine->dataModel, out);
                out << "latency: " << latency << " samples\n";
                printMediaStates (*engine->dataModel, out);
                return std::nullopt;
            }

            if (auto failure = findProbes())
                return failure;
            return render();
        }

        ExitCode exitCode = success;

    private:
        std::optional<Failure> readAudio()
        {
            std::optional<Failure> failure;
            double rate = options.sampleRateGiven || options.input.file == juce::File() ? options.sampleRate : 0.0;
            const auto numSamples = (int) std::lround (options.seconds * options.sampleRate);

            auto main = audioFor (options.input, options, options.channels, numSamples, rate, failure);
            if (! main)
                return failure;
            input = std::move (*main);
            options.sampleRate = rate;

            if (options.sideChain.isSet())
            {
                auto side = audioFor (options.sideChain, options, input.getNumChannels(), input.getNumSamples(), rate, failure);
                if (! side)
                    return failure;
                sideChain = fitted (std::move (*side), input.getNumSamples());
            }
            return std::nullopt;
        }

        std::optional<Failure> findProbes()
        {
            for (const auto& name : options.probes)
            {
                const auto units = findUnits (*engine->dataModel, name);
                if (units.size() > 1)
                    return Failure { unusableInput, "--probe " + name.quoted() + ": " + sharedNameError (name, units) };

                const auto* source = units.empty() ? nullptr : dynamic_cast<const tarvex::DataModelModSourceBase*> (units.front());
                if (source == nullptr)
                {
                    juce::StringArray sources;
                    for (const auto* unit : allUnits (*engine->dataModel))
                        if (dynamic_cast<const tarvex::DataModelModSourceBase*> (unit) != nullptr)
                            sources.add (unit->getNameValue().getValueVar().toString().quoted() + " " + unit->getUuidValue().getUuid().toString());
                    return Failure { unusableInput, "--probe " + name.quoted() + ": no such modulation source (sources: "
                                                        + sources.joinIntoString (", ") + ")" };
                }
                if ((int) probes.size() >= tarvex::RuntimeProcessor::maxProbes)
                    return Failure { badCommandLine, "at most " + juce::String (tarvex::RuntimeProcessor::maxProbes) + " probes" };
                probes.emplace_back (*source, probeCapacity (options));
            }
            return std::nullopt;
        }

        std::optional<Failure> render()
        {
            const auto result = renderThroughEngine (engine, input, sideChain, options, probes);
            const auto& figures = result.figures;

            out << "document:     " << options.document.getFullPathName() << "\n"
                << "rendered:     " << input.getNumChannels() << " ch" << (sideChain.getNumChannels() > 0 ? " + side-chain " + juce::String (sideChain.getNumChannels()) + " ch" : juce::String())
                << ", " << input.getNumSamples() << " samples at " << options.sampleRate << " Hz in blocks of " << options.blockSize
                << (options.realtime ? ", real-time" : ", offline") << "\n"
                << "latency:      " << result.latencySamples << " samples\n"
                << "peak:         " << perChannel (figures.peak) << "\n"
                << "RMS:          " << perChannel (figures.rms) << "\n"
                << "non-finite:   " << figures.nonFiniteSamples << " samples\n"
                << "real-time:    " << juce::String (result.realTimeFactor, 1) << "x\n"
                << "worst block:  " << juce::String (100.0 * result.worstBlockShare, 1) << " % of its duration\n";
            printMediaStates (*engine->dataModel, out);

            if (options.output != juce::File())
            {
                if (! tools::writeWavFile (options.output, result.output, options.sampleRate))
                    return Failure { outputNotWritten, "cannot write " + options.output.getFullPathName() };
                out << "written:      " << options.output.getFullPathName() << "\n";
            }

            for (const auto& recording : probes)
            {
                const auto& source = recording.probe->getSource();
                const auto file = probeFile (options, source.getUuidValue().getUuid().toString());
                if (! writeProbe (file, recording, options.sampleRate))
                    return Failure { outputNotWritten, "cannot write " + file.getFullPathName() };
                out << "probe:        " << source.getNameValue().getValueVar().toString().quoted() << " -> " << file.getFullPathName() << "\n";
            }

            if (figures.nonFiniteSamples > 0)
                exitCode = nonFiniteOutput;
            return std::nullopt;
        }

        EngineRenderOptions options;
        std::ostream& out;
        core::InstanceHolder engine = std::make_unique<core::TarvexInstance>();
        juce::AudioBuffer<float> input, sideChain;
        std::vector<ProbeRecording> probes;
    };
} // namespace

int runEngineRender (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (args.contains ("--help") || args.contains ("-h"))
    {
        out << usageText();
        return success;
    }

    juce::String error;
    const auto options = parseOptions (args, error);
    if (! options)
    {
        err << "tarvex_render: " << error << "\n" << usageText();
        return badCommandLine;
    }

    if (options->types)
    {
        listTypes (out);
        return success;
    }

    Session session (*options, out);
    if (const auto failure = session.run())
    {
        err << "tarvex_render: " << failure->message << "\n";
        return failure->code;
    }
    return session.exitCode;
}
} // namespace quorvane::enginerender
