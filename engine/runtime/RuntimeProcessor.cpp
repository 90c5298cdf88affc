/*
 * Runs the live graph for each host block, one engine-rate sample at a time. The input is
 * sanitised and, when the live state asks for oversampling, upsampled. Then the block lists run,
 * and each sample feeds the input buses, dispatches note and transport events, runs the shared and
 * per-voice lists, ends silent voices and mixes the stereo output. Afterwards the publish lists
 * run, an audition recording may replace the output, and the block is downsampled, faded, limited
 * and reported to the document. Everything is read from liveState, whose buses, lists and rings a
 * take-over replaces between blocks.
 */
#include "RuntimeProcessor.h"

#include "ModSourceProbe.h"
#include "RuntimeState.h"
#include "SanitisedInput.h"
#include "SynthAudioBus.h"
#include "datamodel/TarvexDataModel.h"
#include "units/dsp/Oversampler.h"

#include <algorithm>

namespace tarvex
{
namespace
{
    // A bus shared across voices keeps its single runtime instance at index 0; a missing bus gives
    // null, which runSamples checks before each use.
    SynthUnitBase* sharedInstanceOf (const DataModelUnitBase* bus) noexcept
    {
        return bus != nullptr ? bus->getRuntimeInstance (0) : nullptr;
    }

    float peakOf (const juce::AudioBuffer<float>& buffer, int channel) noexcept
    {
        return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
    }
} // namespace

RuntimeProcessor::RuntimeProcessor (TarvexDataModel& doc, RuntimeState& live)
    : document (doc),
      liveState (live),
      voices (doc.getControl(), live),
      noteInput (doc, live, context, voices)
{
    // The builder binds every new runtime instance to this context and refuses to assign instances
    // while it is null, so it is set before any build.
    liveState.context = &context;
}

// Without oversampling the graph runs at the host rate; otherwise the oversampler must exist and
// accept this channel count and block length at the live exponent.
bool RuntimeProcessor::canRun (int numChannels, int numSamples) const noexcept
{
    if (liveState.oversamplingExponent <= 0)
        return true;

    // Anything else would run the graph at a rate it was not built for.
    const auto* oversampler = liveState.oversampler;
    return oversampler != nullptr && oversampler->canProcess (numChannels, numSamples, liveState.oversamplingExponent);
}

//==============================================================================
bool RuntimeProcessor::processBlock (juce::AudioBuffer<float>& buffer, bool nonRealtime, juce::MidiBuffer& midi, double bpm,
                                     bool isPlaying, double ppqPosition) noexcept
{
    const int mainChannels = liveState.mainChannels;
    const int sideChainChannels = liveState.sideChainChannels;
    // The side-chain channels follow the main ones in the host buffer.
    const int engineChannels = mainChannels + sideChainChannels;
    const int hostSamples = buffer.getNumSamples();

    // A layout the buffer cannot hold gives a cleared block that still counts as processed (true);
    // only a refused oversampler returns false.
    if (mainChannels < 1 || buffer.getNumChannels() < engineChannels)
    {
        buffer.clear();
        return true;
    }

    if (! canRun (engineChannels, hostSamples))
    {
        buffer.clear();
        return false;
    }

    // The engine sees the main and side-chain channels only, sanitised, at the engine rate.
    for (int channel = 0; channel < engineChannels; ++channel)
        sanitiseInputSamples (buffer.getWritePointer (channel), hostSamples);

    const juce::dsp::AudioBlock<float> hostBlock (buffer.getArrayOfWritePointers(), (size_t) engineChannels, (size_t) hostSamples);
    const int exponent = liveState.oversamplingExponent;
    auto* const oversampler = exponent > 0 ? liveState.oversampler : nullptr;
    // When no oversampler is used, working is the host block itself, and the graph writes its
    // output straight into buffer.
    const auto working = oversampler != nullptr ? oversampler->upsample (hostBlock, exponent) : hostBlock;
    const int workingSamples = (int) working.getNumSamples();

    // The audition trigger is re-armed false each block, so only this block's graph can raise it;
    // sampleIndex counts working samples from 0.
    context.triggerAudition = false;
    context.nonRealtime = nonRealtime;
    context.startAuditionBlock (workingSamples);
    context.sampleIndex = 0;

    // The block-start transport goes into the transport ring's current entry, which runSamples
    // advances once per sample so that delayed groups read it later.
    auto& transport = liveState.currentTransportEvent();
    transport.pending = true;
    transport.info = { bpm, ppqPosition, isPlaying };

    noteInput.beginBlock (working, midi);
    // Probe targets are looked up again each block, because a take-over between blocks may have
    // replaced the live modulation sources.
    findProbedUnits();

    const int inUse = voices.getVoicesInUse();

    // The shared block list runs first, then that of each voice in use, active or not.
    liveState.blockUpdateList.run();

    for (int v = 0; v < inUse; ++v)
        liveState.voiceStates[(size_t) v].blockUpdateList.run();

    // Offline, every unit has asked for its files by now, those of silent voices too.
    context.awaitedAnswers.awaitAll();

    runSamples (working, mainChannels, sideChainChannels);

    const int displayed = voices.getDisplayedVoice();
    liveState.voiceStates[(size_t) displayed].publishList.run();
    document.currentVoiceFrequency = voices[displayed].frequency;
    liveState.publishList.run();

    // Only the first two main channels take the audition's channel 0. The copy counts working
    // samples before downsampling, and anything past the recording is zeroed.
    if (context.triggerAudition)
    {
        // What the trigger detector hears replaces the main output, for as far as it was recorded.
        const auto& audition = context.auditionBuffer;
        const int recorded = std::min (audition.getNumSamples(), workingSamples);

        for (int channel = 0; channel < std::min (mainChannels, 2); ++channel)
        {
            auto* const destination = working.getChannelPointer ((size_t) channel);
            juce::FloatVectorOperations::copy (destination, audition.getReadPointer (0), recorded);
            juce::FloatVectorOperations::clear (destination + recorded, workingSamples - recorded);
        }
    }

    // Writes back into hostBlock, that is, buffer's first engineChannels channels.
    if (oversampler != nullptr)
        oversampler->downsample (hostBlock, exponent);

    // The fader sees the whole host buffer at the host rate, after downsampling.
    fader.process (buffer, liveState.muteRequest, nonRealtime, liveState.hostLatency);

    // Wraps buffer's main channels without copying, so the limiter in publishStatus changes the
    // host output itself.
    juce::AudioBuffer<float> mainBuffer (buffer.getArrayOfWritePointers(), mainChannels, hostSamples);
    publishStatus (mainBuffer);
    return true;
}

// Within each sample the order is fixed: input buses, note events, transport, shared list, voices,
// probes, output mix, then the sample index and transport ring advance.
void RuntimeProcessor::runSamples (const juce::dsp::AudioBlock<float>& working, int mainChannels, int sideChainChannels) noexcept
{
    auto* const stereoIn = sharedInstanceOf (liveState.stereoInBus);
    auto* const sideChainIn = sharedInstanceOf (liveState.sideChainInBus);
    // The cast gives null when the shared instance is no SynthAudioOutputBus; the mix then falls
    // back to a default StereoSample.
    auto* const stereoOut = dynamic_cast<SynthAudioOutputBus*> (sharedInstanceOf (liveState.stereoOutBus));

    float* const mainLeft = working.getChannelPointer (0);
    // A mono main input feeds both sides of the stereo input bus. A mono side chain feeds its one
    // channel to both sides, and without a side chain both sides get zeros.
    float* const mainRight = mainChannels > 1 ? working.getChannelPointer (1) : nullptr;
    const float* const sideLeft = sideChainChannels > 0 ? working.getChannelPointer ((size_t) mainChannels) : nullptr;
    const float* const sideRight = sideChainChannels > 1 ? working.getChannelPointer ((size_t) mainChannels + 1) : sideLeft;

    const int numSamples = (int) working.getNumSamples();
    const int inUse = voices.getVoicesInUse();
    const double engineLatency = liveState.engineLatency;

    // Port peaks cost a share of every sample: they are tracked only for a block whose meters are read.
    const bool metered = document.meteringRequested;
    const auto& sharedList = metered ? liveState.perSampleList : liveState.unmeteredPerSampleList;

    // Lists change only between blocks: without a tempo command the delivery has nothing to run.
    const bool deliversTransport = liveState.hasTempoCommands();

    for (int i = 0; i < numSamples; ++i)
    {
        if (stereoIn != nullptr)
        {
            stereoIn->inputLeft[0] = mainLeft[i];
            stereoIn->inputRight[0] = mainRight != nullptr ? mainRight[i] : mainLeft[i];
        }

        if (sideChainIn != nullptr)
        {
            sideChainIn->inputLeft[0] = sideLeft != nullptr ? sideLeft[i] : 0.0f;
            sideChainIn->inputRight[0] = sideRight != nullptr ? sideRight[i] : 0.0f;
        }

        noteInput.dispatchEvents();
        if (deliversTransport)
            liveState.deliverTransport();
        sharedList.run();

        // The loudest voice gain (active voices or not), for the auto fade; a NaN gain counts as 0.
        float loudestVoiceGain = 0.0f;

        for (int v = 0; v < inUse; ++v)
        {
            auto& voice = voices[v];
            auto& record = liveState.voiceStates[(size_t) v];
            const float* const gain = record.gainBus != nullptr ? &record.gainBus->lastGain : nullptr;

            if (voice.active)
            {
                // An active voice dispatches its delayed note events before its per-sample list
                // runs, then moves its note ring on for the next sample.
                record.dispatchEvents();
                (metered ? record.perSampleList : record.unmeteredPerSampleList).run();
                record.advanceNoteRing();

                // In mono voice mode no voice is stopped here and age does not grow. Otherwise,
                // with engineLatency 64, a voice silent at age 10 keeps running and aging until
                // age 64, then stops.
                if (! context.monoVoiceMode)
                {
                    // A voice ends once its gain falls silent after the graph's latency has
                    // passed; a NaN gain keeps it alive.
                    if ((double) voice.age >= engineLatency && (gain == nullptr || *gain <= 0.0f))
                        voice.stop();
                    else
                        ++voice.age;
                }
            }

            if (gain != nullptr && *gain > loudestVoiceGain)
                loudestVoiceGain = *gain;
        }

        if (numProbes > 0)
            recordProbes();

        // The output bus gets the loudest voice gain of this sample for its auto fade.
        const auto output = stereoOut != nullptr ? stereoOut->mixOutput (loudestVoiceGain) : SynthAudioOutputBus::StereoSample {};

        if (mainRight != nullptr)
        {
            mainLeft[i] = output.left;
            mainRight[i] = output.right;
        }
        else
        {
            // A single main channel takes the mono mix of the stereo output.
            mainLeft[i] = output.mono();
        }

        // Both counters advance after the output is written, so the next sample writes a fresh
        // transport entry.
        ++context.sampleIndex;
        liveState.advanceTransportRing();
    }
}

void RuntimeProcessor::publishStatus (juce::AudioBuffer<float>& mainBuffer) noexcept
{
    bool anyHeld = false;

    // Voices are published up to the document's own capacity, even when more are in use.
    for (int v = 0; v < std::min (voices.getVoicesInUse(), TarvexDataModel::maxVoices); ++v)
    {
        const auto& voice = voices[v];
        document.voiceActive[(size_t) v] = voice.active;
        document.voiceKey[(size_t) v] = (int) voice.key;
        anyHeld = anyHeld || voice.held;
    }

    limiter.setThreshold (document.limiterGain);
    limiter.processBlock (mainBuffer);
    document.limiterReducing = limiter.isLimiting();
    document.anyNoteHeld = anyHeld;

    const int rightChannel = mainBuffer.getNumChannels() > 1 ? 1 : 0;
    auto& peaks = document.outputPeakHold;
    // Peak holds only rise here; a mono output repeats its one channel as the right peak.
    peaks[0] = std::max ((float) peaks[0], peakOf (mainBuffer, 0));
    peaks[1] = std::max ((float) peaks[1], peakOf (mainBuffer, rightChannel));

    document.auditionActive = context.triggerAudition;
}

//==============================================================================
bool RuntimeProcessor::attachProbe (ModSourceProbe& probe) noexcept
{
    // Capacity is fixed at maxProbes; a new probe records 0 until the next block's findProbedUnits
    // finds its unit.
    if (numProbes >= maxProbes)
        return false;

    probes[(size_t) numProbes] = &probe;
    probedUnits[(size_t) numProbes] = nullptr;
    ++numProbes;
    return true;
}

void RuntimeProcessor::detachProbes() noexcept
{
    probes = {};
    probedUnits = {};
    numProbes = 0;
}

// Sources are matched by pointer against the live modulation sources; a probe whose source is
// absent gets null, and recordProbes then records 0.
void RuntimeProcessor::findProbedUnits() noexcept
{
    const auto& sources = liveState.modulationSources;

    for (int p = 0; p < numProbes; ++p)
    {
        // Only a source the live graph holds has a runtime unit no build is making right now.
        const auto* source = &probes[(size_t) p]->getSource();
        const bool live = std::any_of (sources.begin(), sources.end(), [source] (const auto& s) { return s.get() == source; });
        probedUnits[(size_t) p] = live ? source->getRuntimeInstance (0) : nullptr;
    }
}

void RuntimeProcessor::recordProbes() noexcept
{
    for (int p = 0; p < numProbes; ++p)
    {
        const auto* unit = probedUnits[(size_t) p];
        probes[(size_t) p]->record (unit != nullptr ? unit->modulationOutputs[0] : 0.0f);
    }
}

//==============================================================================
void RuntimeProcessor::reset() noexcept
{
    noteInput.reset();
    context.monoVoiceMode = false;
    liveState.resetList.run();

    for (int v = 0; v < voices.size(); ++v)
    {
        voices[v].stop();
        liveState.voiceStates[(size_t) v].resetList.run();
    }

    limiter.reset();

    if (liveState.oversampler != nullptr)
        liveState.oversampler->clearHistories();
}

// An engine rate of 0 leaves the context unchanged; the limiter is prepared again only when the
// host rate differs from its own, so otherwise it keeps its state.
void RuntimeProcessor::followLiveRates() noexcept
{
    if (liveState.engineRate > 0.0)
    {
        context.setEngineRate (liveState.engineRate);
        noteInput.prepare (liveState.engineRate);
    }

    if (liveState.sampleRate > 0.0 && liveState.sampleRate != limiter.getSampleRate())
        limiter.prepare (liveState.sampleRate);
}
} // namespace tarvex
