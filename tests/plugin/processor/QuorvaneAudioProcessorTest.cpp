#include "ProcessorFixtures.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include "processor/ControlMapping.h"
#include "processor/ParameterIds.h"
#include "processor/PluginDescriptor.h"

#include <thread>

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
}

TEST (ControlMapping, ClampsOutOfRangeAndNonNumbers)
{
    EXPECT_EQ (ControlMapping::clamp01 (-0.5f), 0.0f);
    EXPECT_EQ (ControlMapping::clamp01 (1.5f), 1.0f);
    EXPECT_EQ (ControlMapping::clamp01 (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (ControlMapping::clamp01 (0.25f), 0.25f);
}

TEST (QuorvaneAudioProcessor, BlocksPublishMuteAndTime)
{
    QuorvaneAudioProcessor processor;
    auto& shared = processor.getSharedState();
    EXPECT_EQ (shared.lastProcessTimeMs.load(), 0);
    EXPECT_FALSE (shared.muted.load());

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();

    processor.processBlock (buffer, midi);
    EXPECT_GT (shared.lastProcessTimeMs.load(), 0);
    EXPECT_FALSE (shared.muted.load());

    processor.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (shared.muted.load());

    setRaw (processor.getHostParameters(), ids::enable, 0.0f);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (shared.muted.load());
}

TEST (QuorvaneAudioProcessor, ModeChangesFromOtherThreadsCollapseIntoOneLoadOfTheLast)
{
    QuorvaneAudioProcessor processor;
    auto& shared = processor.getSharedState();
    EXPECT_EQ (shared.loadedBandIndex, 0);
    EXPECT_EQ (shared.loadedCharacter, 0);

    std::thread writer ([&]
                        {
                            setRaw (processor.getInternalParameters(), ids::mode, 4.0f);
                            setRaw (processor.getInternalParameters(), ids::mode, 8.0f);
                        });
    writer.join();
    EXPECT_EQ (shared.loadedBandIndex, 0); // nothing loads off the message thread
    test::pumpMessages();
    EXPECT_EQ (shared.loadedBandIndex, 2);
    EXPECT_EQ (shared.loadedCharacter, 2);

    // On the message thread the load happens inside the change.
    setRaw (processor.getInternalParameters(), ids::mode, 4.0f);
    EXPECT_EQ (shared.loadedBandIndex, 1);
    EXPECT_EQ (shared.loadedCharacter, 1);
}

TEST (QuorvaneAudioProcessor, ProcessBlockAllocatesNothingWhileParametersMove)
{
    QuorvaneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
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

    for (int i = 0; i < 8; ++i)
        processor.processBlock (buffer, midi);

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
