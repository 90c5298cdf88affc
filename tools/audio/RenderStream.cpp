#include "RenderStream.h"

#include <algorithm>
#include <atomic>
#include <csignal>

namespace quorvane::tools
{
namespace
{
    std::atomic<bool> stopFlag { false };
    std::atomic<StopHandler> alsoOnStopSignal { nullptr };
    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<StopHandler>::is_always_lock_free); // read in a signal handler

    extern "C" void onStopSignal (int)
    {
        stopFlag.store (true);
        if (const auto handler = alsoOnStopSignal.load())
            handler();
    }
} // namespace

void requestStop (bool stop) noexcept
{
    stopFlag.store (stop);
}

bool stopRequested() noexcept
{
    return stopFlag.load();
}

void stopOnSignals (StopHandler alsoOnStop)
{
    alsoOnStopSignal.store (alsoOnStop);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESETHAND; // a second signal takes its default course
    sigemptyset (&action.sa_mask);
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);

    // A write past the file-size limit (ulimit -f) then fails with EFBIG, which the output reports
    // (exit 3, the earlier file kept), instead of the signal ending the process without a word.
    std::signal (SIGXFSZ, SIG_IGN);

    // A host holds a plug-in, and with it the framework's message queues, which wake their thread
    // through a socket and may write to one whose other end has just closed while a module shuts
    // down; and the summary may go to a pipe nobody reads any more (| head). Either write fails
    // (EPIPE) rather than the signal ending the render without a word.
    std::signal (SIGPIPE, SIG_IGN);
}

RenderStream::RenderStream (AudioInput& in, const Settings& s, Writer w, std::ostream* progress)
    : input (in), settings (s), writer (std::move (w)), scratch (in.getNumChannels(), s.blockSize), meter (in.getNumChannels())
{
    if (progress != nullptr)
        progressLine.emplace (*progress, input.getLength(), settings.sampleRate);
}

int RenderStream::nextBlock (juce::AudioBuffer<float>& block)
{
    if (stopRequested())
    {
        stopped = true;
        return 0;
    }

    const auto count = inputEnded ? 0 : input.read (scratch, 0, settings.blockSize);
    inputRead += count;
    inputEnded = inputEnded || count < settings.blockSize;

    const auto tail = inputEnded ? (int) std::min<juce::int64> (settings.blockSize - count, tailToPlay) : 0;
    tailToPlay -= tail;
    const auto length = count + tail;
    if (length == 0)
        return 0;

    block.setSize (block.getNumChannels(), length, false, false, true);
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
    {
        block.copyFrom (channel, 0, scratch, channel, 0, count);
        block.clear (channel, count, tail);
    }
    return length;
}

bool RenderStream::takeOutput (const juce::AudioBuffer<float>& block, int length)
{
    const auto dropped = (int) std::min<juce::int64> (length, toDrop);
    toDrop -= dropped;
    const auto count = (int) std::min<juce::int64> (length - dropped, inputRead - written);
    written += count;

    if (progressLine)
        progressLine->update (inputRead);
    if (count <= 0)
        return true;
    meter.add (block, dropped, count);
    return writer == nullptr || writer (block, dropped, count);
}

juce::StringArray RenderStream::getWarnings (int latencySamples) const
{
    juce::StringArray warnings;
    if (const auto missing = input.getMissingSamples(); missing > 0)
        warnings.add (input.getName() + " " + shortfallText (missing, input.getLength()) + ": rendered the " + juce::String (inputRead) + " it holds");
    if (settings.align && alignedBy != std::max (0, latencySamples))
        warnings.add ("the latency changed to " + juce::String (latencySamples) + " samples while rendering: the output is aligned by "
                      + juce::String (alignedBy));
    if (meter.figures().isSilent())
        warnings.add ("the whole output is silent (every sample 0)");
    return warnings;
}

void RenderStream::setLatency (int samples)
{
    if (! settings.align || samples <= 0)
        return;
    alignedBy = samples;
    toDrop = tailToPlay = samples;
}

juce::String sampleRateError (double sampleRate, const juce::String& what)
{
    if (sampleRate >= lowestSampleRate)
        return {};
    return what + " " + juce::String (sampleRate) + " Hz: the engine builds no graph below " + juce::String (lowestSampleRate)
         + " Hz, so all of its output would be silence";
}

namespace summary
{
    juce::String latency (int latencySamples, bool aligned)
    {
        const auto samples = juce::String (latencySamples) + " samples";
        if (latencySamples == 0)
            return samples;
        return aligned ? samples + ", aligned: the output starts at the input's first sample"
                       : samples + ": the output is " + samples + " late (--align lines it up)";
    }
} // namespace summary
} // namespace quorvane::tools
