#pragma once

#include "OutputPath.h"
#include "TestSignals.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace quorvane::enginerender
{
// A MIDI note the render plays: on at start, off after length, both in seconds.
struct NoteEvent
{
    double start = 0.0;
    int key = 60;
    float velocity = 1.0f; // 0..1
    double length = 0.0;
};

// The audio for one input: a file (its name as typed), or a generated signal.
struct AudioSource
{
    juce::String file;
    std::optional<tools::TestSignal> signal;
    bool isSet() const { return file.isNotEmpty() || signal.has_value(); }
};

// Everything the command line asks for. Files are named as typed, and found when read (see
// tools::FoundFile).
struct EngineRenderOptions
{
    juce::String document;
    tools::OutputPath output;

    AudioSource input { {}, tools::TestSignal::noise };
    AudioSource sideChain;
    tools::SignalShape shape; // --frequency and --level, for both generated signals

    double seconds = 5.0;
    double sampleRate = 48000.0;
    bool sampleRateGiven = false; // an input file must then be at this rate
    int blockSize = 512;
    int channels = 2;
    bool realtime = false;
    bool align = false; // the output lined up with the input, the latency's tail flushed
    bool quiet = false; // no progress line

    std::vector<std::pair<int, float>> macros; // index 0..5, value
    double bpm = 120.0;
    bool playing = false;
    std::vector<NoteEvent> notes;
    juce::StringArray settings; // "unit/key=text"
    juce::StringArray probes;   // source uuids or names

    bool list = false;
    bool types = false; // list the registered types instead; needs no document
};

// Parses the arguments after the program name; on failure the error says what is wrong.
std::optional<EngineRenderOptions> parseOptions (const juce::StringArray& args, juce::String& error);

// The option summary printed on a bad command line.
const char* usageText();
} // namespace quorvane::enginerender
