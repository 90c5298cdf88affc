#pragma once

#include "AudioInput.h"
#include "ProgressLine.h"
#include "SignalFigures.h"

#include <functional>
#include <optional>

namespace quorvane::tools
{
// The audio path both render hosts share, block by block, so that memory does not grow with the
// length: the input is read into each block (silence after it, for as long as the latency when
// aligned), and each processed block's output is measured and handed to the writer. Aligned, the
// output leaves out the latency's first samples, so that it starts at the input's first sample and
// runs to its last; otherwise it is the processed audio as it came, delayed by the latency. Either
// way it is as long as the input.
class RenderStream
{
public:
    struct Settings
    {
        int blockSize = 512;
        double sampleRate = 48000.0;
        bool align = false;
    };

    // Takes output samples [startSample, startSample + numSamples) of a block; false when it failed.
    using Writer = std::function<bool (const juce::AudioBuffer<float>& block, int startSample, int numSamples)>;

    // progress: a terminal to show progress on, or null.
    RenderStream (AudioInput& input, const Settings& settings, Writer writer, std::ostream* progress);

    // Sizes block (which has at least the input's channels) to the next block's length and fills
    // its first channels with the input; 0 when the render is complete.
    int nextBlock (juce::AudioBuffer<float>& block);

    // Passes on the output of a processed block; false when the writer failed.
    bool takeOutput (const juce::AudioBuffer<float>& block, int length);

    // The latency the processing reports once its first block has played: when aligned, the
    // output is shifted back by it and the input's tail flushed with as much silence.
    void setLatency (int samples);

    juce::int64 getInputSamples() const { return inputRead; } // read so far
    bool wasStopped() const { return stopped; }               // by requestStop(), before the end
    int getAlignedBy() const { return alignedBy; }
    SignalFigures getFigures() const { return meter.figures(); }

    // What the summary must warn of once the render is over, given the latency reported then: an
    // input that held less than it said, an alignment the latency has since left, silence.
    juce::StringArray getWarnings (int latencySamples) const;

private:
    AudioInput& input;
    const Settings settings;
    const Writer writer;
    juce::AudioBuffer<float> scratch;
    SignalMeter meter;
    std::optional<ProgressLine> progressLine;

    juce::int64 inputRead = 0, written = 0, tailToPlay = 0, toDrop = 0;
    bool inputEnded = false, stopped = false;
    int alignedBy = 0;
};

// Renders stop at their next block once a stop is requested: the hosts request it on SIGINT,
// SIGTERM and SIGHUP (a second signal ends the process at once), so that an interrupted render
// removes its new files and leaves any earlier ones as they were. alsoOnStop, when given, is called
// from the signal handler too (so it may only do what a handler may, such as set a flag): it tells
// what the host drives to stop waiting. stopOnSignals() also ignores SIGXFSZ, so that a write over
// the file-size limit fails as a write and is reported, and SIGPIPE, so that a write to a pipe or
// socket nobody reads (the summary's, or the framework's own) ends nothing.
void requestStop (bool stop = true) noexcept;
bool stopRequested() noexcept;
using StopHandler = void (*)() noexcept;
void stopOnSignals (StopHandler alsoOnStop = nullptr);

// The engine builds no graph below this rate: everything rendered there would be silence.
inline constexpr double lowestSampleRate = 44100.0;

// Why a render cannot run at sampleRate (of what: "--rate" or a file's name), or empty.
juce::String sampleRateError (double sampleRate, const juce::String& what);

// The summary's texts both hosts print alike.
namespace summary
{
    // "2304 samples: the output is 2304 samples late (--align lines it up)", or aligned, or 0.
    juce::String latency (int latencySamples, bool aligned);
} // namespace summary
} // namespace quorvane::tools
