/*
 * Runs the tarvex_render command. runEngineRender handles help and type listing itself, and
 * otherwise hands the parsed options to a Session. Session::run loads the document into a fresh
 * engine instance, applies each setting and opens the input (a file or a test signal) and any side
 * chain through openAudio. It then either builds once and lists the document, or resolves probes
 * and renders. Any stage that fails returns a Failure, which runEngineRender prints and returns as
 * the exit code; warnings only change Session::exitCode.
 */
#include "EngineRenderTool.h"

#include "AudioFileInput.h"
#include "CommandLineText.h"
#include "DocumentListing.h"
#include "DocumentValues.h"
#include "EngineDocumentFile.h"
#include "EngineRenderLoop.h"
#include "MediaStates.h"
#include "TypeListing.h"
#include "WavFileOutput.h"

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/OfflineWait.h"
#include "runtime/RuntimeBuilder.h"

#include <algorithm>
#include <cmath>

namespace quorvane::enginerender
{
namespace
{
    namespace core = tarvexlib::TarvexCore;

    // The hosts' rate check stands for the engine's own (which quorvane_render cannot include).
    static_assert (tools::lowestSampleRate == tarvex::RuntimeBuilder::minimumSampleRate);

    // Ends a session early: runEngineRender prints the message to err after "tarvex_render: " and
    // returns the code.
    struct Failure
    {
        ExitCode code;
        juce::String message; // showing what it names as it was made (see tools::shownArgument), printed as it is
    };

    // The audio of a source: a file as it is (found into found), or the signal for the given length
    // and channels. A file sets sampleRate, or must be at it when it is set (above 0).
    std::unique_ptr<tools::AudioInput> openAudio (const AudioSource& source, const EngineRenderOptions& options, int numChannels,
                                                  juce::int64 numSamples, double& sampleRate, tools::FoundFile& found,
                                                  std::optional<Failure>& failure)
    {
        // An empty file name means the source is a signal, made at sampleRate as passed in, for
        // numSamples; numSamples is not used when the source is a file.
        if (source.file.isEmpty())
            return std::make_unique<tools::TestSignalInput> (*source.signal, numChannels, numSamples, sampleRate, options.shape);

        juce::String error;
        // found is filled before the open is tried, so the caller keeps it for its failure code
        // and for outputTargetError even when the open fails.
        found = tools::FoundFile::find (source.file, tools::FileOptionKind::file);
        auto file = tools::AudioFileInput::open (found, error);
        // The checks run in this order: a failed open uses found's own code; a rate that differs
        // from one already fixed (say --rate 48000 with a 44100 Hz file) is a command-line error;
        // only after that is the file's rate checked against the tools' limits, as unusable input.
        if (file == nullptr)
            failure = Failure { found.failureCode(), error };
        else if (sampleRate > 0.0 && file->getSampleRate() != sampleRate)
            failure = Failure { badCommandLine, found.getFileName() + " is at " + juce::String (file->getSampleRate()) + " Hz, not "
                                                    + juce::String (sampleRate) + " Hz" };
        else if (const auto rateError = tools::sampleRateError (file->getSampleRate(), found.getFileName() + " is at"); rateError.isNotEmpty())
            failure = Failure { unusableInput, rateError };
        // On any failure, failure is set and null is returned, so callers test the pointer and
        // pass failure on.
        if (failure)
            return nullptr;

        // The rate is written back, so a later openAudio with the same variable (the side chain)
        // must match this file's rate.
        sampleRate = file->getSampleRate();
        return file;
    }

    // Beside the output as its name names it (not where a link there leads), or in the working folder.
    tools::OutputPath probeFile (const EngineRenderOptions& options, const juce::String& uuid)
    {
        // Without --output, a probe file goes into the working folder as probe-<uuid>.csv.
        if (options.output.isEmpty())
            return tools::OutputPath ("probe-" + uuid + ".csv");
        const auto name = options.output.getFileName();
        // Examples: "mix.wav" gives the stem "mix" and the file "mix.probe-<uuid>.csv"; "out" has
        // no dot and stays whole; ".wav" has its only dot at index 0, so the whole name is kept
        // and the file is ".wav.probe-<uuid>.csv".
        const auto stem = name.lastIndexOfChar ('.') > 0 ? name.upToLastOccurrenceOf (".", false, false) : name;
        return options.output.withFileName (stem + ".probe-" + uuid + ".csv");
    }

    // Owns one run's engine instance, inputs and probe recordings. run drives the stages in order,
    // and exitCode holds the outcome when run returns no failure.
    class Session
    {
    public:
        Session (const EngineRenderOptions& o, std::ostream& output, std::ostream* progressTerminal)
            : options (o), out (output), progress (progressTerminal)
        {
        }

        std::optional<Failure> run()
        {
            juce::String error;
            // documentFile is a member, so filesRead can keep --output and probe files from
            // landing on the document.
            documentFile = tools::FoundFile::find (options.document, tools::FileOptionKind::file);
            const auto bytes = readDocumentFile (documentFile, error);
            if (! bytes)
                return Failure { documentFile.failureCode(), error };
            if (! loadDocument (engine, *bytes, error))
                return Failure { unusableInput, error };

            // Settings apply in the order given, before any audio is opened or graph built, so the
            // listing and the render both see them; the first one that fails stops the run.
            for (const auto& setting : options.settings)
                if (! applySetting (*engine->dataModel, setting, error))
                    return Failure { unusableInput, error };

            // The audio is read before the list branch too, because buildOnce needs the side
            // chain's channel count.
            if (auto failure = readAudio())
                return failure;

            if (options.list)
            {
                // With no side chain, the build is told 0 side-chain channels.
                const auto latency = buildOnce (engine, options, sideChain != nullptr ? sideChain->getNumChannels() : 0);
                // If a stop arrives during the build, the media states still print, to show what
                // the build may have been waiting for.
                if (tools::stopRequested())
                {
                    printMediaStates (mediaStates (*engine->dataModel), out);
                    return Failure { outputNotWritten, "interrupted" };
                }
                listDocument (*engine->dataModel, out);
                out << "latency: " << latency << " samples\n";
                printMediaStates (mediaStates (*engine->dataModel), out);
                // Empty media here means only the engine's expired or unanswered offline waits can
                // raise a warning; no file counts as lacking.
                reportWhatTheOutputLacks ({});
                return std::nullopt;
            }

            // Probes are resolved only after the audio is open, and their files are opened before
            // the render starts, so a bad probe name or path fails before any processing.
            if (auto failure = findProbes())
                return failure;
            return render();
        }

        // Stays success unless render finds non-finite samples or reportWhatTheOutputLacks finds
        // something missing; outputIncomplete is set after nonFiniteOutput, so it wins when both
        // apply.
        ExitCode exitCode = success;

    private:
        std::optional<Failure> readAudio()
        {
            std::optional<Failure> failure;
            // The rate is fixed up front only when --rate was given or the input is a signal;
            // otherwise it is 0 and the input file decides it (no --rate and a 44100 Hz file gives
            // 44100).
            double rate = options.sampleRateGiven || options.input.file.isEmpty() ? options.sampleRate : 0.0;
            // A rate of 0 is not checked here; openAudio checks the file's own rate instead.
            if (const auto rateError = tools::sampleRateError (rate, "--rate"); rate > 0.0 && rateError.isNotEmpty())
                return Failure { badCommandLine, rateError };
            // The length uses the options' rate before any file can change it, and only a signal
            // input uses it: 2.5 s at 48000 Hz gives 120000 samples.
            const auto numSamples = (juce::int64) std::llround (options.seconds * options.sampleRate);

            input = openAudio (options.input, options, options.channels, numSamples, rate, inputFile, failure);
            if (input == nullptr)
                return failure;
            // options.sampleRate now holds the rate actually used, which the output file, the
            // render and the report all read.
            options.sampleRate = rate;

            if (options.sideChain.isSet())
            {
                // The side chain is opened with the input's channel count and length and the now
                // fixed rate, so a side-chain file at another rate fails as a command-line error.
                sideChain = openAudio (options.sideChain, options, input->getNumChannels(), input->getLength(), rate, sideChainFile, failure);
                if (sideChain == nullptr)
                    return failure;
            }
            // The output is checked only now, once every file the render reads has been found and
            // can be compared with it.
            return outputError();
        }

        std::vector<tools::FileRead> filesRead() const
        {
            // The entries point into this session's members and are valid only while the session
            // lives.
            return { { &documentFile, "the document" }, { &inputFile, "the input" }, { &sideChainFile, "the side-chain input" } };
        }

        // The output must not be a file the render reads, nor anything but a regular file.
        std::optional<Failure> outputError() const
        {
            if (options.output.isEmpty())
                return std::nullopt;
            const auto error = tools::outputTargetError (options.output, filesRead());
            if (error.isEmpty())
                return std::nullopt;
            return Failure { badCommandLine, "--output: " + error };
        }

        std::optional<Failure> findProbes()
        {
            // Each --probe name is resolved in order, and the first one that fails ends the run.
            for (const auto& name : options.probes)
            {
                const auto units = findUnits (*engine->dataModel, name);
                // Several units sharing the name make it ambiguous, so the name is rejected.
                if (units.size() > 1)
                    return Failure { unusableInput, "--probe " + tools::shownArgument (name).quoted() + ": " + sharedNameError (name, units) };

                // A name that matches nothing, or matches a unit that is not a modulation source,
                // gets an error listing every modulation source by quoted name and uuid.
                const auto* source = units.empty() ? nullptr : dynamic_cast<const tarvex::DataModelModSourceBase*> (units.front());
                if (source == nullptr)
                {
                    juce::StringArray sources;
                    for (const auto* unit : allUnits (*engine->dataModel))
                        if (dynamic_cast<const tarvex::DataModelModSourceBase*> (unit) != nullptr)
                            sources.add (tools::shownArgument (unit->getNameValue().getValueVar().toString()).quoted() + " "
                                         + unit->getUuidValue().getUuid().toString());
                    return Failure { unusableInput, "--probe " + tools::shownArgument (name).quoted() + ": no such modulation source (sources: "
                                                        + sources.joinIntoString (", ") + ")" };
                }
                // The limit is checked before a file is opened: with maxProbes already recorded,
                // the next name fails as a command-line error.
                if ((int) probes.size() >= tarvex::RuntimeProcessor::maxProbes)
                    return Failure { badCommandLine, "at most " + juce::String (tarvex::RuntimeProcessor::maxProbes) + " probes" };
                const auto file = probeFile (options, source->getUuidValue().getUuid().toString());
                // A probe file may not overwrite the document, the input or the side chain, just
                // as the output may not.
                if (const auto error = tools::outputTargetError (file, filesRead()); error.isNotEmpty())
                    return Failure { badCommandLine, "--probe " + tools::shownArgument (name).quoted() + ": " + error };
                // The recording opens its file as it is built, so an open error ends the run
                // before rendering.
                probes.emplace_back (*source, probeCapacity (options), file);
                if (! probes.back().isOpen())
                    return Failure { outputNotWritten, probes.back().getOpenError() };
            }
            return std::nullopt;
        }

        std::optional<Failure> render()
        {
            // The WAV file is created before rendering, so an unwritable output fails before any
            // processing.
            std::unique_ptr<tools::WavFileOutput> output;
            juce::String error;
            if (! options.output.isEmpty())
                if (output = tools::WavFileOutput::create (options.output, options.sampleRate, input->getNumChannels(), input->getLengthAtMost(), error);
                    output == nullptr)
                    return Failure { outputNotWritten, error };

            // With no --output, every block counts as written and only the figures and probes come
            // out of the render.
            const auto write = [&output] (const juce::AudioBuffer<float>& block, int start, int count)
            {
                return output == nullptr || output->write (block, start, count);
            };
            const auto result = renderThroughEngine (engine, *input, sideChain.get(), options, probes, write, progress);
            const auto& figures = result.figures;
            // A stopped render returns before putFilesInPlace, so no target is replaced.
            if (result.stopped)
            {
                // What the render may have been waiting for when it was stopped.
                printMediaStates (mediaStates (*engine->dataModel), out);
                return Failure { outputNotWritten, "interrupted: nothing written" };
            }
            // Files go into place before the report, so "written:" lines describe files that were
            // committed.
            if (auto failure = putFilesInPlace (output.get()))
                return failure;

            out << "document:     " << tools::shownArgument (options.document) << "\n"
                << "rendered:     " << input->getNumChannels() << " ch" << (sideChain != nullptr ? " + side-chain " + juce::String (sideChain->getNumChannels()) + " ch" : juce::String())
                << ", " << result.inputSamples << " samples at " << options.sampleRate << " Hz in blocks of " << options.blockSize
                << (options.realtime ? ", real-time" : ", offline") << "\n"
                << "latency:      " << tools::summary::latency (result.latencySamples, options.align) << "\n"
                << "peak:         " << tools::decibelsText (figures.peak) << "\n"
                << "RMS:          " << tools::decibelsText (figures.rms) << "\n"
                << "non-finite:   " << figures.nonFiniteSamples << " samples\n"
                << "real-time:    " << juce::String (result.realTimeFactor, 1) << "x\n"
                << "worst block:  " << juce::String (100.0 * result.worstBlockShare, 1) << " % of its duration\n";
            // The media states are read once and serve both the printed lines and the lacking-file
            // count.
            const auto media = mediaStates (*engine->dataModel);
            printMediaStates (media, out);
            // A failed build leaves no graph (memory that cannot be had fails a build, too); a
            // real-time render does not wait for one, and may end before its build does.
            if (const auto& runtime = *engine->runtime; ! runtime.getLiveState().builtOk.load())
                out << (runtime.getBuildReport().endedUnbuilt (runtime.getLastRequest())
                            ? "warning:      the engine could not build the document's graph (as when memory runs out): the output is silence\n"
                            : "warning:      the engine's graph was not built before the render ended (a real-time render does not wait for it): the output is silence\n");
            // Warnings gathered by the render loop print after the engine's own build warning.
            for (const auto& warning : result.warnings)
                out << "warning:      " << warning << "\n";
            // A side chain shorter than the input is padded with silence; the line says how short
            // it fell.
            if (sideChain != nullptr && sideChain->getMissingSamples() > 0)
                out << "warning:      " << sideChain->getName() << " (side chain) "
                    << tools::shortfallText (sideChain->getMissingSamples(), sideChain->getLength()) << ": silence after it\n";

            if (output != nullptr)
                out << "written:      " << output->describe() << "\n";

            for (const auto& recording : probes)
            {
                out << "probe:        " << tools::shownArgument (recording.getSource().getNameValue().getValueVar().toString()).quoted() << " -> "
                    << recording.describe() << "\n";
            }

            // This may be overridden to outputIncomplete by the report that follows.
            if (figures.nonFiniteSamples > 0)
                exitCode = nonFiniteOutput;
            reportWhatTheOutputLacks (media);
            return std::nullopt;
        }

        // Every file is written whole before any takes its target's place, so that one that
        // cannot be written (a probe file over the file-size limit, a full disk) leaves every
        // earlier file as it was, the output too.
        std::optional<Failure> putFilesInPlace (tools::WavFileOutput* output)
        {
            juce::String error;
            // The error is shared with the lambda by reference, so it reports whatever the last
            // failed step wrote.
            const auto notWritten = [&]
            {
                return Failure { outputNotWritten, output != nullptr ? error + "; " + options.output.getName() + " is not written either" : error };
            };
            // complete finishes each file without replacing its target. If the output completes
            // but a probe does not, nothing is committed and the message adds that the output is
            // not written either.
            if (output != nullptr && ! output->complete (error))
                return Failure { outputNotWritten, error };
            for (auto& recording : probes)
                if (! recording.complete (error))
                    return notWritten();
            // Commits come only after every file has completed, in the same order: the output
            // first, then each probe.
            if (output != nullptr && ! output->commit (error))
                return Failure { outputNotWritten, error };
            for (auto& recording : probes)
                if (! recording.commit (error))
                    return Failure { outputNotWritten, error };
            return std::nullopt;
        }

        // A wait that reached its limit, or ended on a file that does not answer, left the engine
        // playing without what it waited for, and a file that did not load is not in the output
        // at all: the output is not the document's.
        void reportWhatTheOutputLacks (const std::vector<MediaState>& media)
        {
            // Only media the engine asked for and did not have count as lacking.
            const auto lacking = std::count_if (media.begin(), media.end(), [] (const MediaState& m) { return m.lacking; });
            if (lacking > 0)
            {
                out << "warning:      the output lacks " << (lacking == 1 ? juce::String ("a file") : juce::String (lacking) + " files")
                    << " the document plays (" << (lacking == 1 ? "its media line says" : "their media lines say") << " why)\n";
                exitCode = outputIncomplete;
            }
            // The limit prints in whole minutes by integer division: a limit of 90000 ms would
            // print as 1 minute.
            if (const auto expired = core::getOfflineWaitsExpired (engine); expired > 0)
            {
                out << "warning:      " << expired << (expired == 1 ? " offline wait" : " offline waits")
                    << " for a build, a file or an impulse response gave up after " << tarvex::OfflineWait::limitMs / 60000
                    << " minutes: the output lacks what it waited for\n";
                exitCode = outputIncomplete;
            }
            if (core::getOfflineWaitsUnanswered (engine) > 0)
            {
                out << "warning:      the engine played on without a file that did not answer (its media line says which): the output lacks it\n";
                exitCode = outputIncomplete;
            }
        }

        // A copy, because readAudio rewrites its sampleRate.
        EngineRenderOptions options;
        std::ostream& out;
        // Each session makes its own engine instance.
        core::InstanceHolder engine = std::make_unique<core::TarvexInstance>();
        std::ostream* progress;
        tools::FoundFile documentFile, inputFile, sideChainFile;
        std::unique_ptr<tools::AudioInput> input, sideChain;
        std::vector<ProbeRecording> probes;
    };
} // namespace

void stopWaiting() noexcept
{
    tarvex::OfflineWait::stopEveryWait();
}

int runEngineRender (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    // Help is checked before parsing, so --help or -h anywhere prints usage and succeeds even
    // beside arguments that would not parse.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        out << usageText();
        return success;
    }

    juce::String error;
    // A parse failure prints the error followed by the usage text.
    const auto options = parseOptions (args, error);
    if (! options)
    {
        err << "tarvex_render: " << error << "\n" << usageText();
        return badCommandLine;
    }

    // --types lists the available types without loading any document.
    if (options->types)
    {
        listTypes (out);
        return success;
    }

    // The progress stream is passed only when err is a terminal and --quiet is not set; otherwise
    // progress is null.
    Session session (*options, out, errIsTerminal && ! options->quiet ? &err : nullptr);
    if (const auto failure = session.run())
    {
        err << "tarvex_render: " << failure->message << "\n";
        return failure->code;
    }
    // With no failure, the exit code is whatever the session recorded.
    return session.exitCode;
}
} // namespace quorvane::enginerender
