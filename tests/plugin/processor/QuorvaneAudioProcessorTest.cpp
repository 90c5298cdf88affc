#include "ProcessorFixtures.h"
#include "support/AllocationCounter.h"

#include "editor/QuorvaneVisualizer.h"
#include "processor/ControlMapping.h"
#include "processor/ParameterIds.h"
#include "processor/PluginDescriptor.h"

#include <atomic>
#include <thread>
#include <utility>


namespace quorvane
{
namespace
{
    using test::setRaw;
    namespace ids = ParameterIds;
} // namespace

TEST (QuorvaneAudioProcessor, DescriptorValues)
{
    QuorvaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorvane");
    EXPECT_EQ (juce::String (PluginDescriptor::manufacturerCodeText), "Grak");
    EXPECT_EQ (PluginDescriptor::manufacturerCode, 0x4772616bu);
    EXPECT_EQ (PluginDescriptor::pluginCode, 0x5176726eu);
    EXPECT_EQ (PluginDescriptor::versionCode, 0x10200u);
    EXPECT_EQ (juce::String (PluginDescriptor::versionText), "1.2.0");
    EXPECT_EQ (juce::String (PluginDescriptor::vst3Categories), "Fx|Dynamics");

    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
}

TEST (QuorvaneAudioProcessor, AcceptsMonoOrStereoWithInputEqualToOutput)
{
    QuorvaneAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();
    const std::tuple<juce::AudioChannelSet, juce::AudioChannelSet, bool> cases[] = {
        { mono, mono, true },       { stereo, stereo, true },   { stereo, mono, false },
        { mono, stereo, false },    { surround, surround, false }, { stereo, surround, false },
    };
    for (const auto& [input, output, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), accepted) << input.getDescription() << " -> " << output.getDescription();
    }
}

TEST (ControlMapping, LinksChainFromTheUnclampedBandBelow)
{
    QuorvaneAudioProcessor processor;
    auto& host = processor.getHostParameters();
    auto& internal = processor.getInternalParameters();
    const ControlMapping mapping (host, internal);

    setRaw (host, ids::band1Push, 0.9f);
    setRaw (host, ids::band2Push, 0.1f);
    setRaw (host, ids::band3Push, 0.2f);
    setRaw (host, ids::denoise, 0.3f);
    setRaw (host, ids::clipper, 0.4f);
    setRaw (host, ids::inputGain, 0.5f);

    auto controls = mapping.read (false);
    const float unlinked[] = { 0.9f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR (controls.macros[i], unlinked[i], 1e-6f) << "macro " << i;

    setRaw (internal, ids::band12Link, 1.0f);
    setRaw (internal, ids::band23Link, 1.0f);
    setRaw (internal, ids::band12LinkOffset, 0.3f);
    setRaw (internal, ids::band23LinkOffset, -0.5f);
    controls = mapping.read (false);
    EXPECT_FLOAT_EQ (controls.macros[0], 0.9f);
    EXPECT_FLOAT_EQ (controls.macros[1], 1.0f);  // 1.2 clamped
    EXPECT_NEAR (controls.macros[2], 0.7f, 1e-6f); // from the unclamped 1.2

    setRaw (internal, ids::band12Link, 0.0f);
    controls = mapping.read (false);
    EXPECT_NEAR (controls.macros[1], 0.1f, 1e-6f);
    EXPECT_EQ (controls.macros[2], 0.0f); // 0.1 - 0.5 clamped
}

TEST (ControlMapping, MutingSwapsWetForDryAndCrossoversUseTheMap)
{
    QuorvaneAudioProcessor processor;
    auto& host = processor.getHostParameters();
    const ControlMapping mapping (host, processor.getInternalParameters());

    setRaw (host, ids::wetGain, 0.8f);
    setRaw (host, ids::dryGain, 0.25f);
    setRaw (host, ids::band1Push, 0.6f);
    setRaw (host, ids::band12Crossover, 20.0f);
    setRaw (host, ids::band23Crossover, 16000.0f);

    auto controls = mapping.read (false);
    EXPECT_FALSE (controls.muted);
    EXPECT_FLOAT_EQ (controls.wetGain, 0.8f);
    EXPECT_FLOAT_EQ (controls.dryGain, 0.25f);
    EXPECT_FLOAT_EQ (controls.crossovers[0], 0.0f);
    EXPECT_FLOAT_EQ (controls.crossovers[1], 1.0f);

    for (const auto bypassed : { true, false })
    {
        setRaw (host, ids::enable, bypassed ? 1.0f : 0.0f);
        controls = mapping.read (bypassed);
        EXPECT_TRUE (controls.muted);
        EXPECT_EQ (controls.wetGain, 0.0f);
        EXPECT_EQ (controls.dryGain, 1.0f);
        EXPECT_FLOAT_EQ (controls.macros[0], 0.6f); // the engine keeps following the parameters
    }

    // "Enable" keeps a value a host set between its steps, and plays as the nearest step.
    for (const auto& [value, muted] : { std::pair { 0.44f, true }, { 0.5f, false }, { 0.61f, false }, { 0.0f, true }, { 1.0f, false } })
    {
        host.getParameter (ids::enable)->setValueNotifyingHost (value);
        EXPECT_EQ (host.getParameter (ids::enable)->getValue(), value);
        EXPECT_EQ (host.getRawParameterValue (ids::enable)->load(), value);
        EXPECT_EQ (mapping.read (false).muted, muted) << value;
    }
}

TEST (ControlMapping, ClampsOutOfRangeAndNonNumbers)
{
    EXPECT_EQ (ControlMapping::clamp01 (-0.5f), 0.0f);
    EXPECT_EQ (ControlMapping::clamp01 (1.5f), 1.0f);
    EXPECT_EQ (ControlMapping::clamp01 (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (ControlMapping::clamp01 (0.25f), 0.25f);
}

TEST (QuorvaneAudioProcessor, BlocksDriveTheEngineAndPublishMuteAndTime)
{
    QuorvaneAudioProcessor processor;
    auto& host = processor.getHostParameters();
    auto& internal = processor.getInternalParameters();
    auto& engine = *processor.getEngineInstance();
    auto& shared = processor.getSharedState();
    EXPECT_EQ (shared.lastProcessTimeMs.load(), 0);
    EXPECT_FALSE (shared.muted.load());
    EXPECT_EQ (shared.hostParameters, &host);
    EXPECT_EQ (shared.internalParameters, &internal);
    ASSERT_EQ (shared.engineInstance, &processor.getEngineInstance());

    setRaw (internal, ids::mode, 2.0f); // three bands: both crossover controls
    setRaw (host, ids::band1Push, 0.9f);
    setRaw (internal, ids::band12Link, 1.0f);
    setRaw (internal, ids::band23Link, 1.0f);
    setRaw (internal, ids::band12LinkOffset, 0.3f);
    setRaw (internal, ids::band23LinkOffset, -0.5f);
    setRaw (host, ids::wetGain, 0.8f);
    setRaw (host, ids::dryGain, 0.25f);

    test::prepareOffline (processor);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);

    EXPECT_GT (shared.lastProcessTimeMs.load(), 0);
    EXPECT_FALSE (shared.muted.load());
    EXPECT_NEAR (engine.liveHostValues.macro[0], 0.9f, 1e-6f);
    EXPECT_EQ (engine.liveHostValues.macro[1], 1.0f);
    EXPECT_NEAR (engine.liveHostValues.macro[2], 0.7f, 1e-6f);
    EXPECT_EQ (engine.liveHostValues.dryGain, 0.0f);
    EXPECT_EQ (engine.liveHostValues.wetGain, 1.0f);
    EXPECT_EQ (engine.liveHostValues.outputGain, 1.0f);
    EXPECT_FLOAT_EQ (engine.liveHostValues.triggerOffThreshold, 0.4f);
    EXPECT_FLOAT_EQ (engine.liveHostValues.triggerOnThreshold, 0.6f);
    EXPECT_EQ (engine.dataModel->hostValues.macro, engine.liveHostValues.macro);

    const auto sources = processor.getControlSources();
    EXPECT_NEAR (test::controlValue (processor, sources.wetGain), 0.8f, 1e-4f);
    EXPECT_NEAR (test::controlValue (processor, sources.dryGain), 0.25f, 1e-4f);
    EXPECT_NEAR (test::controlValue (processor, sources.crossovers[0]), 0.27415f, 1e-4f);
    EXPECT_NEAR (test::controlValue (processor, sources.crossovers[1]), 0.73656f, 1e-4f);

    // Bypass and "Enable" off mute alike: wet 0, dry 1, the graph and its latency unchanged.
    for (const auto bypassed : { true, false })
    {
        setRaw (host, ids::enable, bypassed ? 1.0f : 0.0f);
        const auto latency = processor.getLatencySamples();
        shared.lastProcessTimeMs = 0; // muted blocks are processed blocks to the visualiser
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        EXPECT_TRUE (shared.muted.load());
        EXPECT_GT (shared.lastProcessTimeMs.load(), 0);
        EXPECT_EQ (test::controlValue (processor, sources.wetGain), 0.0f);
        EXPECT_EQ (test::controlValue (processor, sources.dryGain), 1.0f);
        EXPECT_NEAR (engine.liveHostValues.macro[0], 0.9f, 1e-6f);
        EXPECT_FALSE (engine.runtime->isLatencyReportPending());
        EXPECT_EQ (processor.getLatencySamples(), latency);
    }
}

// Port peaks cost the engine a share of every sample: it is asked for them only for blocks
// processed while a view (the editor's visualiser) reads the band meters.
TEST (QuorvaneAudioProcessor, TheEngineTracksMetersOnlyWhileAViewReadsThem)
{
    QuorvaneAudioProcessor processor;
    auto& shared = processor.getSharedState();
    test::prepareOffline (processor);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    const auto requestedForNextBlock = [&]
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        const auto& engine = *processor.getEngineInstance();
        EXPECT_EQ (engine.meteringRequested, (bool) engine.dataModel->meteringRequested);
        return engine.meteringRequested;
    };

    EXPECT_FALSE (requestedForNextBlock());
    {
        const ScopedMeterReader first (shared);
        const ScopedMeterReader second (shared);
        EXPECT_EQ (shared.meterReaders.load(), 2);
        EXPECT_TRUE (requestedForNextBlock());
    }
    EXPECT_EQ (shared.meterReaders.load(), 0);
    EXPECT_FALSE (requestedForNextBlock());

    {
        const QuorvaneVisualizer visualizer (shared);
        EXPECT_TRUE (requestedForNextBlock());
    }
    EXPECT_FALSE (requestedForNextBlock());
}

TEST (QuorvaneAudioProcessor, TransportFollowsThePlayHead)
{
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        juce::Optional<PositionInfo> position;
    } playHead;

    QuorvaneAudioProcessor processor;
    auto& engine = *processor.getEngineInstance();
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    test::prepareOffline (processor, 48000.0, 64);

    // No play head, then one without a position: the transport keeps its values.
    processor.processBlock (buffer, midi);
    processor.setPlayHead (&playHead);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (engine.bpm, 120.0);
    EXPECT_FALSE (engine.isPlaying);
    EXPECT_EQ (engine.ppqPosition, 0.0);

    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (90.0);
    info.setPpqPosition (16.5);
    info.setIsPlaying (true);
    playHead.position = info;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (engine.bpm, 90.0);
    EXPECT_TRUE (engine.isPlaying);
    EXPECT_EQ (engine.ppqPosition, 16.5);

    // A position without tempo gives 120; without a quarter-note position, 0.
    playHead.position = juce::AudioPlayHead::PositionInfo();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (engine.bpm, 120.0);
    EXPECT_FALSE (engine.isPlaying);
    EXPECT_EQ (engine.ppqPosition, 0.0);
    processor.setPlayHead (nullptr);
}

TEST (QuorvaneAudioProcessor, LatencyReachesTheHostOncePerChange)
{
    QuorvaneAudioProcessor processor;
    test::HostNotifications notifications (processor);
    auto& engine = *processor.getEngineInstance();

    engine.latencyCallback (2304);
    engine.latencyCallback (2304);
    EXPECT_EQ (processor.getLatencySamples(), 2304);
    EXPECT_EQ (notifications.latencyChanges, 1);

    // The engine's own report after a linear-phase build at 48 kHz.
    setRaw (processor.getInternalParameters(), ids::mode, 1.0f);
    setRaw (processor.getInternalParameters(), ids::linearPhase, 1.0f);
    engine.latencyCallback (0);
    test::prepareOffline (processor);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    ASSERT_TRUE (test::processUntilPlaying (processor, buffer));
    test::pumpMessages (20);
    EXPECT_EQ (processor.getLatencySamples(), 2304);
}

// With linear phase the host is told the delay the audio really has: 48 ms, or the splitter's own
// delay at the rates where that is longer.
TEST (QuorvaneAudioProcessor, LinearPhaseLatencyIsWhereTheImpulseArrives)
{
    struct Case
    {
        double sampleRate;
        int latency;
    };

    for (const auto& c : { Case { 48000.0, 2304 }, Case { 50000.0, 4096 }, Case { 64000.0, 4096 }, Case { 80000.0, 4096 },
                           Case { 88200.0, 4234 } })
    {
        SCOPED_TRACE (c.sampleRate);
        QuorvaneAudioProcessor processor;
        setRaw (processor.getInternalParameters(), ids::mode, 1.0f);
        setRaw (processor.getInternalParameters(), ids::linearPhase, 1.0f);

        constexpr int blockSize = 512;
        test::prepareOffline (processor, c.sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        ASSERT_TRUE (test::processUntilPlaying (processor, buffer));
        test::pumpMessages (20);
        EXPECT_EQ (processor.getLatencySamples(), c.latency);

        // An impulse after a second of silence; where its largest response comes out.
        for (int i = 0; i < (int) c.sampleRate / blockSize; ++i)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }

        int peakAt = -1;
        float peak = 0.0f;

        for (int block = 0; block * blockSize < c.latency + 4 * blockSize; ++block)
        {
            buffer.clear();
            if (block == 0)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, 0, 1.0f);

            processor.processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
            {
                if (std::abs (buffer.getSample (0, i)) > peak)
                {
                    peak = std::abs (buffer.getSample (0, i));
                    peakAt = block * blockSize + i;
                }
            }
        }

        EXPECT_GT (peak, 0.0f);
        EXPECT_EQ (peakAt, processor.getLatencySamples());
    }
}

// A host that restores on a worker thread and renders offline at once: the first block already
// renders the restored mode, oversampling and linear phase, which it applies itself when the
// message thread has not yet.
TEST (QuorvaneAudioProcessor, AnOfflineBlockAfterARestoreOffTheMessageThreadRendersTheRestoredSettings)
{
    QuorvaneAudioProcessor processor;
    test::prepareOffline (processor);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    ASSERT_TRUE (test::processUntilPlaying (processor, buffer));

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (R"(<Quorvane version="2"><Internal>
                                                                 <PARAM id="poperation" value="1"/><PARAM id="povs" value="2"/>
                                                                 <PARAM id="plinp" value="1"/></Internal></Quorvane>)"),
                                           chunk);

    const auto& live = processor.getEngineInstance()->runtime->getLiveState();
    int exponent = -1;
    double hostLatency = -1.0;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor.processBlock (buffer, midi);
        exponent = live.oversamplingExponent;
        hostLatency = live.hostLatency;
        done = true;
    });

    while (! done)
        test::pumpMessages (1);

    host.join();
    EXPECT_EQ (exponent, 2);
    EXPECT_GT (hostLatency, 2000.0); // the split's linear-phase delay
}

// Offline, prepareToPlay after a restore returns settled, whichever thread calls it: the restored
// mode's graph is taken over, and the latency reported is that graph's, not the chunk's. A host
// reads it right after the call. It never waits for the message thread, which may be busy with
// something that waits for the host's thread (here: the host's thread itself).
TEST (QuorvaneAudioProcessor, OfflinePrepareAfterARestoreReturnsWithTheRestoredGraphAndItsLatency)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (R"(<Quorvane version="2" lts="1234"><Internal>
                                                                 <PARAM id="poperation" value="1"/><PARAM id="plinp" value="1"/>
                                                                 </Internal></Quorvane>)"),
                                           chunk);

    enum class Caller { messageThread, hostThread, hostThreadWhileTheMessageThreadWaitsForIt };
    for (const auto caller : { Caller::messageThread, Caller::hostThread, Caller::hostThreadWhileTheMessageThreadWaitsForIt })
    {
        SCOPED_TRACE ((int) caller);
        QuorvaneAudioProcessor processor;
        const auto& live = processor.getEngineInstance()->runtime->getLiveState();
        int latency = -1;
        double liveLatency = -1.0;
        const auto host = [&]
        {
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
            test::prepareOffline (processor);
            latency = processor.getLatencySamples();
            liveLatency = live.hostLatency;
        };

        if (caller == Caller::messageThread)
        {
            host();
        }
        else
        {
            std::atomic<bool> done { false };
            std::thread thread ([&] { host(); done = true; });
            if (caller == Caller::hostThread)
                while (! done)
                    test::pumpMessages (1);
            thread.join();
        }

        EXPECT_EQ (latency, 2304); // "2-Band Nice" with linear-phase splitting at 48 kHz
        EXPECT_EQ (latency, tarvex::BuildRecord::roundToSamples (liveLatency));
        EXPECT_EQ (processor.getSharedState().loadedBandIndex, 1);
    }
}

// A chunk whose "lts" is not the latency its settings have here (saved at another rate, or by a
// host that changed it): the host is told the settings' latency, and the restore holds nothing once
// their graph plays, which it already does: the engine's next change reaches the host although the
// engine itself saw no change at the restore.
TEST (QuorvaneAudioProcessor, RestoredLatencyGivesWayToTheEnginesOwn)
{
    QuorvaneAudioProcessor processor;
    setRaw (processor.getInternalParameters(), ids::mode, 1.0f);
    test::prepareOffline (processor);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    ASSERT_TRUE (test::processUntilPlaying (processor, buffer));
    ASSERT_EQ (processor.getLatencySamples(), 0);

    test::restore (processor, test::chunkOf (R"(<Quorvane version="2" lts="1234"><Internal><PARAM id="poperation" value="1"/></Internal></Quorvane>)"));
    EXPECT_EQ (processor.getLatencySamples(), 0);

    setRaw (processor.getInternalParameters(), ids::linearPhase, 1.0f);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.getLatencySamples() == 2304; }));
}

// A graph built before a restore and taken over after it (it was finished, waiting for a block,
// when the host restored) is the earlier state's: the host keeps the restored settings' latency
// until the restore's own graph plays, and is told the engine's changes from then on.
TEST (QuorvaneAudioProcessor, RestoredLatencyOutlastsAGraphBuiltBeforeTheRestore)
{
    QuorvaneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    ASSERT_TRUE (test::processUntilPlaying (processor, buffer));
    ASSERT_EQ (processor.getLatencySamples(), 0);

    // Linear phase in two bands, built but not yet played: blocks only while the build waits for
    // the silence it needs, or while what is ready is the build of the mode alone (on a busy
    // machine the builder may finish it before it hears of linear phase).
    auto& runtime = *processor.getEngineInstance()->runtime;
    auto& builder = runtime.getBuilder();
    setRaw (processor.getInternalParameters(), ids::mode, 1.0f);
    setRaw (processor.getInternalParameters(), ids::linearPhase, 1.0f);
    for (;;)
    {
        ASSERT_TRUE (test::waitUntil ([&] { return builder.buildReady.load() || (builder.needsSilence.load() && ! builder.silenced.load()); }));
        if (builder.buildReady.load() && ! builder.buildRequested.load() && ! builder.buildRunning.load())
            break;
        processor.processBlock (buffer, midi);
    }

    // The host restores one band, whose latency the graph waiting does not have; no build starts.
    builder.holdBuildsForTests (true);
    test::restore (processor, test::chunkOf (R"(<Quorvane version="2" lts="1234"><Internal>
                                                 <PARAM id="poperation" value="0"/><PARAM id="plinp" value="0"/>
                                                 </Internal></Quorvane>)"));
    EXPECT_EQ (processor.getLatencySamples(), 0);
    const auto restoreRequest = runtime.getLastRequest();

    // The linear-phase graph plays, and the engine reports its latency. (The audio thread takes a
    // graph over only when the builder's lock is free, a block or more later on a busy machine.)
    ASSERT_TRUE (test::pumpMessagesUntil ([&]
    {
        processor.processBlock (buffer, midi);
        return runtime.getReportedLatency() == 2304;
    }));
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // Once the restore's graph plays, the hold is over: the engine's next change is told.
    builder.holdBuildsForTests (false);
    EXPECT_TRUE (test::pumpMessagesUntil ([&]
    {
        processor.processBlock (buffer, midi);
        return runtime.getGraphLatency().isBuiltFor (restoreRequest) && runtime.getReportedLatency() == 0;
    }));
    EXPECT_EQ (processor.getLatencySamples(), 0);
    setRaw (processor.getInternalParameters(), ids::mode, 2.0f);
    setRaw (processor.getInternalParameters(), ids::linearPhase, 1.0f);
    EXPECT_TRUE (test::pumpMessagesUntil ([&]
    {
        processor.processBlock (buffer, midi);
        return processor.getLatencySamples() == 2304;
    }));
}

TEST (QuorvaneAudioProcessor, ProcessBlockAllocatesNothingWhileParametersMove)
{
    QuorvaneAudioProcessor processor;
    setRaw (processor.getInternalParameters(), ids::mode, 8.0f);
    test::prepareOffline (processor);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();

    auto& host = processor.getHostParameters();
    auto& internal = processor.getInternalParameters();
    std::vector<juce::RangedAudioParameter*> moving;
    for (const auto* id : { ids::band1Push, ids::band2Push, ids::band3Push, ids::band12Crossover, ids::band23Crossover,
                            ids::inputGain, ids::denoise, ids::clipper, ids::wetGain, ids::dryGain, ids::enable })
        moving.push_back (host.getParameter (id));
    for (const auto* id : { ids::band12LinkOffset, ids::band23LinkOffset })
        moving.push_back (internal.getParameter (id));

    ASSERT_TRUE (test::processUntilPlaying (processor, buffer));
    processor.setNonRealtime (false);
    ASSERT_TRUE (test::processUntilPlaying (processor, buffer));

    std::int64_t allocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        // Parameter changes come from other threads in a host; only the block itself is counted.
        for (size_t p = 0; p < moving.size(); ++p)
            moving[p]->setValueNotifyingHost ((float) ((block * 7 + (int) p * 13) % 100) / 99.0f);

        const test::AllocationCounter counter;
        if (block % 3 == 0)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        allocations += counter.allocations();
    }
    EXPECT_EQ (allocations, 0);
}
} // namespace quorvane
