#include "EngineRenderLoop.h"

#include "RealTimePacing.h"

#include "datamodel/TarvexDataModel.h"

#include <algorithm>
#include <cmath>

namespace quorvane::enginerender
{
namespace
{
    namespace core = tarvexlib::TarvexCore;

    constexpr int largestOversamplingFactor = 4;
    constexpr double messagePumpIntervalMs = 50.0;

    struct TimedMidi
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    // The notes as sample-exact events; a note lasts one sample at least, and at one position an
    // ending note comes before a starting one.
    std::vector<TimedMidi> midiEvents (const std::vector<NoteEvent>& notes, double sampleRate)
    {
        std::vector<TimedMidi> events;
        for (const auto& note : notes)
        {
            const auto on = (juce::int64) std::llround (note.start * sampleRate);
            const auto off = std::max (on + 1, (juce::int64) std::llround ((note.start + note.length) * sampleRate));
            events.push_back ({ on, juce::MidiMessage::noteOn (1, note.key, note.velocity) });
            events.push_back ({ off, juce::MidiMessage::noteOff (1, note.key) });
        }
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) {
            return a.sample != b.sample ? a.sample < b.sample : (a.message.isNoteOff() && b.message.isNoteOn());
        });
        return events;
    }

    void writeControlValues (core::TarvexInstance& instance, const EngineRenderOptions& options)
    {
        // The document's own control values, with the macros the command line sets.
        instance.liveHostValues = instance.documentHostValues;
        for (const auto& [index, value] : options.macros)
            instance.liveHostValues.macro[(size_t) index] = value;
        instance.bpm = options.bpm;
        instance.isPlaying = options.playing;
        instance.ppqPosition = 0.0;
    }

    void prepare (core::InstanceHolder& engine, const EngineRenderOptions& options, int mainChannels, int sideChainChannels)
    {
        core::prepare (engine, options.sampleRate, options.blockSize, mainChannels, sideChainChannels, ! options.realtime);
    }

    // The probes' values for the block's first samples (those inside the input: an aligned
    // render's tail is left out, so that the rows run alongside the input).
    void collectProbes (std::vector<ProbeRecording>& probes, const core::TarvexInstance& instance, int blockLength, int samples)
    {
        const auto& live = instance.runtime->getLiveState();
        for (auto& recording : probes)
        {
            const auto& probe = recording.getProbe();
            const auto played = probe.getNumValues() > 0;
            const auto perSample = played ? probe.getNumValues() / blockLength : std::max (1, live.oversamplingFactor);
            recording.append (samples * perSample, played, live.engineRate > 0.0 ? live.engineRate : live.sampleRate);
        }
    }
} // namespace

int buildOnce (core::InstanceHolder& engine, const EngineRenderOptions& options, int sideChainChannels)
{
    int latency = engine->runtime->getReportedLatency();
    engine->latencyCallback = [&latency] (int samples) { latency = samples; };

    // Offline whatever the options say: the prepare waits for the build, and on this, the message
    // thread, its latency is delivered before the call returns. Nothing plays, so no unit asks for
    // its file: a listing reads none.
    core::prepare (engine, options.sampleRate, options.blockSize, options.channels, sideChainChannels, true);
    core::release (engine);

    engine->latencyCallback = nullptr;
    return latency;
}

EngineRenderResult renderThroughEngine (core::InstanceHolder& engine, tools::AudioInput& input, tools::AudioInput* sideChain,
                                        const EngineRenderOptions& options, std::vector<ProbeRecording>& probes,
                                        const tools::RenderStream::Writer& write, std::ostream* progress)
{
    auto& instance = *engine;
    const int mainChannels = input.getNumChannels();
    const int sideChainChannels = sideChain != nullptr ? sideChain->getNumChannels() : 0;

    EngineRenderResult result;
    result.latencySamples = instance.runtime->getReportedLatency();
    instance.latencyCallback = [&result] (int samples) { result.latencySamples = samples; };

    for (auto& recording : probes)
        instance.runtime->attachProbe (recording.getProbe());

    prepare (engine, options, mainChannels, sideChainChannels);
    writeControlValues (instance, options);

    tools::RenderStream stream (input, { options.blockSize, options.sampleRate, options.align }, write, progress);
    juce::AudioBuffer<float> block (mainChannels + sideChainChannels, options.blockSize);
    juce::AudioBuffer<float> sideChainBlock (sideChainChannels, options.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const auto events = midiEvents (options.notes, options.sampleRate);
    auto nextEvent = events.begin();

    double processingSeconds = 0.0;
    const tools::RealTimePacing pacing (options.sampleRate);
    auto lastPump = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 start = 0; result.written; )
    {
        const auto length = stream.nextBlock (block);
        if (length == 0)
            break;

        // The side chain runs alongside the input and is silent after it ends.
        const auto sideChainLength = sideChain != nullptr ? sideChain->read (sideChainBlock, 0, length) : 0;
        for (int channel = 0; channel < sideChainChannels; ++channel)
        {
            block.copyFrom (mainChannels + channel, 0, sideChainBlock, channel, 0, sideChainLength);
            block.clear (mainChannels + channel, sideChainLength, length - sideChainLength);
        }

        midi.clear();
        for (; nextEvent != events.end() && nextEvent->sample < start + length; ++nextEvent)
            midi.addEvent (nextEvent->message, (int) std::max<juce::int64> (0, nextEvent->sample - start));

        if (options.realtime)
        {
            pacing.waitUntilDue (start);
        }
        else if (juce::Time::getMillisecondCounterHiRes() - lastPump > messagePumpIntervalMs)
        {
            tools::runMessageLoop (1);
            lastPump = juce::Time::getMillisecondCounterHiRes();
        }

        for (auto& recording : probes)
            recording.getProbe().beginBlock();

        const auto began = juce::Time::getMillisecondCounterHiRes();
        {
            // As the plug-in's processor runs it: subnormal numbers flushed to zero.
            const juce::ScopedNoDenormals noDenormals;
            core::process (engine, block, midi);
        }
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - began) * 0.001;

        processingSeconds += seconds;
        result.worstBlockShare = std::max (result.worstBlockShare, seconds / (length / options.sampleRate));
        if (instance.isPlaying)
            instance.ppqPosition += length / options.sampleRate * instance.bpm / 60.0;

        if (start == 0)
        {
            // Offline, the prepare took the first graph over on this thread, which delivered its
            // latency at once; in real time the report comes when the build is ready.
            if (options.realtime)
                tools::runMessageLoop (20);
            stream.setLatency (result.latencySamples);
        }
        result.written = stream.takeOutput (block, length);
        collectProbes (probes, instance, length, (int) std::clamp<juce::int64> (stream.getInputSamples() - start, 0, length));
        start += length;
    }

    if (options.realtime)
        tools::runMessageLoop (20); // a report of a build taken over late
    core::release (engine);
    instance.runtime->detachProbes();
    instance.latencyCallback = nullptr;

    result.alignedBy = stream.getAlignedBy();
    result.inputSamples = stream.getInputSamples();
    result.stopped = stream.wasStopped();
    result.warnings = stream.getWarnings (result.latencySamples);
    result.figures = stream.getFigures();
    result.realTimeFactor = processingSeconds > 0.0 ? ((double) result.inputSamples / options.sampleRate) / processingSeconds : 0.0;
    return result;
}

int probeCapacity (const EngineRenderOptions& options)
{
    return options.blockSize * largestOversamplingFactor;
}
} // namespace quorvane::enginerender
