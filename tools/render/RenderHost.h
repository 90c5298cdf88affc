#pragma once

#include "AudioFiles.h"
#include "ExitCode.h"
#include "FoundFile.h"
#include "FoundPlugin.h"
#include "ParameterTextEntry.h"
#include "RenderStream.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace quorvane::render
{
// A headless host for the built Quorvane.vst3, on JUCE's own VST3 hosting: it loads the module,
// sets its mode and parameters the way a host can (the private settings only through the saved
// state), and renders audio through it in blocks.

// The module this build produces.
juce::File builtPluginBundle();

struct LoadedPlugin
{
    FoundPlugin found; // when found here: held while JUCE's path to the bundle, made from it, names it
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;                              // why instance is null
    tools::ExitCode exitCode = tools::unusableInput; // what a render that needed it exits with then
};

// The plug-in found (see FoundPlugin), its module loaded from what was found; the plug-in found
// must outlive the instance.
LoadedPlugin loadPlugin (const FoundPlugin& plugin, double sampleRate, int blockSize);

// The same for the bundle a name gives, found first (a relative name from the working folder itself).
LoadedPlugin loadPlugin (const juce::String& bundle, double sampleRate, int blockSize);
LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);

// The settings hosts cannot reach as parameters. Each one left empty keeps the plug-in's value.
struct PrivateSettings
{
    std::optional<int> modeIndex;    // 0..8: "1-Band Nice" .. "3-Band Stress"
    std::optional<int> oversampling; // 0 off, 1 2x, 2 4x
    std::optional<bool> linearPhase;
};

// Rewrites the private settings in the plug-in's saved state and restores it. The plug-in applies
// them (loads a mode document) on its own message thread after this returns, or in the offline
// prepare of prepareSettled, whichever comes first.
bool applyPrivateSettings (juce::AudioPluginInstance& plugin, const PrivateSettings& settings);

// Prepares the plug-in offline, which returns once it has settled: the restored settings applied,
// its graph built and taken over, and the latency it reports that graph's. With realtime, it is
// then prepared again for real-time processing, keeping that graph: as a live host plays a session
// loaded beforehand.
void prepareSettled (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, bool realtime);

// The parameter whose name is name (case-insensitive), or null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

// The nine mode names, as the plug-in's "Mode" parameter lists them.
juce::StringArray modeChoices (juce::AudioPluginInstance& plugin);

// Sets a parameter from text as a host's text entry would ("50 %", "-6 dB", "1500 Hz", "Off"), when
// the parameter understands the text; the result holds its new text, or why nothing was set.
ParameterTextEntry setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text);

struct RenderOptions
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool realtime = false; // offline rendering waits for the engine's builds; real-time does not, and plays at the audio's pace
    bool bypassed = false; // drive the host's bypass instead of processing normally
    bool align = false;    // the output lined up with the input, the latency's tail flushed
};

struct RenderResult
{
    juce::AudioBuffer<float> output; // the whole output, from the in-memory render only
    int latencySamples = 0;          // as the plug-in reports it after rendering
    int alignedBy = 0;               // the latency the output was shifted back by (aligned renders)
    juce::int64 inputSamples = 0;    // read from the input, and as many written
    tools::SignalFigures figures;
    float peak = 0.0f;
    float rms = 0.0f;
    double realTimeFactor = 0.0; // seconds of audio per second of rendering
    bool finite = true;          // no NaN or infinity anywhere in the output
    bool stopped = false;        // by tools::requestStop() before the input's end
    juce::StringArray warnings;  // for the summary (see tools::RenderStream::getWarnings)
};

// Prepares the plug-in for the input's channel count (settled, see prepareSettled) and renders the
// whole input in blocks (in real time, each once its audio is due: see tools::RealTimePacing),
// each block's output handed to write as it comes (see tools::RenderStream), aligned by the
// latency the plug-in reports once prepared; progress: a terminal to show progress on, or null.
RenderResult render (juce::AudioPluginInstance& plugin, tools::AudioInput& input, const RenderOptions& options,
                     const tools::RenderStream::Writer& write, std::ostream* progress = nullptr);

// The same for audio in memory, keeping the whole output in the result.
RenderResult render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, const RenderOptions& options);

// The test signals and audio files the tools share.
using tools::TestSignal;
using tools::testSignalFromName;
using tools::makeTestSignal;
using tools::readAudioFile;
using tools::writeWavFile;
} // namespace quorvane::render
