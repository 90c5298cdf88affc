/*
 * Tests the render tool's hosting of the built plug-in: loading the bundle, reading its parameters
 * and mode list, saving and restoring state through the host, rendering test signals in blocks,
 * and reading and writing WAV files. Most render tests go through renderMode, which loads a fresh
 * instance, applies private settings (mode, oversampling, linear phase) and "name=value" parameter
 * texts, then renders noise. Outputs are compared with each other, or with the input shifted by
 * the reported latency, only after a settle point. The one exception is the aligned render.
 */
#include "RenderHost.h"

#include <gtest/gtest.h>

namespace quorvane::render
{
namespace
{
    // On a failed load the EXPECT records the loader's error text but a null pointer is still
    // returned, so every caller checks for null before use.
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        auto loaded = loadPlugin (builtPluginBundle(), sampleRate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        return std::move (loaded.instance);
    }

    // The private value of the plug-in's chunk, as the host keeps it.
    double privateValue (juce::AudioPluginInstance& plugin, const char* id)
    {
        // The host's state is binary XML. Its "IComponent" child holds the plug-in's own chunk as
        // base64 text, which decodes to binary XML again. The "Internal" element of that XML holds
        // the private settings, each matched by its "id" attribute.
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        juce::MemoryBlock chunk;
        chunk.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText());
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        return xml->getChildByName ("Internal")->getChildByAttribute ("id", id)->getDoubleAttribute ("value");
    }
} // namespace

TEST (RenderHost, HostSeesTwelveParametersAndItsBypass)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Quorvane");
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Quorvane Audio");
    EXPECT_EQ (plugin->getPluginDescription().version, "1.2.0");
    EXPECT_EQ (plugin->getPluginDescription().category, "Fx|Dynamics");
    EXPECT_FALSE (plugin->getPluginDescription().isInstrument);

    const juce::StringArray expected { "Band 1 Push", "Band 2 Push", "Band 3 Push", "Band 1/2 Xover", "Band 2/3 Xover", "Input Gain",
                                       "Denoise", "Clipper", "Wet Gain", "Dry Gain", "Enable", "Mode", "Bypass" };
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), expected.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), expected[i]);
        // Every parameter except "Mode" must be automatable.
        EXPECT_EQ (parameters[i]->isAutomatable(), expected[i] != "Mode") << expected[i];
    }
    EXPECT_EQ (plugin->getBypassParameter(), parameters.getLast());
    EXPECT_EQ (modeChoices (*plugin), (juce::StringArray { "1-Band Nice", "2-Band Nice", "3-Band Nice", "1-Band Push", "2-Band Push",
                                                           "3-Band Push", "1-Band Stress", "2-Band Stress", "3-Band Stress" }));
}

TEST (RenderHost, StateSavedThroughTheHostRestoresParametersAndMode)
{
    const auto source = load();
    ASSERT_NE (source, nullptr);
    ASSERT_TRUE (setParameterFromText (*source, "Band 2 Push", "40 %"));
    ASSERT_TRUE (setParameterFromText (*source, "Input Gain", "-6 dB"));
    ASSERT_TRUE (setParameterFromText (*source, "Band 1/2 Xover", "1500 Hz"));
    // The braced fields land in the chunk as poperation 7, povs 1 and plinp 1, as checked below.
    // The true flag is saved as 1.0.
    ASSERT_TRUE (applyPrivateSettings (*source, { 7, 1, true }));

    juce::MemoryBlock state;
    source->getStateInformation (state);

    const auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (findParameter (*restored, "Band 2 Push")->getCurrentValueAsText(), "40 %");
    // The comparison is on the parameter's own formatting: "-6 dB" set from text reads back as
    // "-6.0 dB".
    EXPECT_EQ (findParameter (*restored, "Input Gain")->getCurrentValueAsText(), "-6.0 dB");
    EXPECT_EQ (findParameter (*restored, "Band 1/2 Xover")->getCurrentValueAsText(), "1500 Hz");
    EXPECT_EQ (privateValue (*restored, "poperation"), 7.0);
    EXPECT_EQ (privateValue (*restored, "povs"), 1.0);
    EXPECT_EQ (privateValue (*restored, "plinp"), 1.0);
}

TEST (RenderHost, RendersNoiseInBlocks)
{
    const auto plugin = load (44100.0, 300);
    ASSERT_NE (plugin, nullptr);
    // One second of stereo noise, rendered in blocks of 300 samples.
    const auto input = makeTestSignal (TestSignal::noise, 2, 44100, 44100.0);
    const auto result = render (*plugin, input, { 44100.0, 300 });
    EXPECT_TRUE (result.finite);
    EXPECT_GT (result.rms, 0.01f);
    EXPECT_EQ (result.output.getNumSamples(), input.getNumSamples());
    EXPECT_GT (result.realTimeFactor, 0.0);
}
TEST (RenderHost, WavFilesRoundTripAndOtherFilesAreRefused)
{
    // All three files end in ".wav", so the text file is refused for its content and not its
    // extension.
    const juce::TemporaryFile wav (".wav"), text (".wav"), threeChannels (".wav");
    const auto written = makeTestSignal (TestSignal::noise, 2, 1000, 96000.0);
    ASSERT_TRUE (writeWavFile (wav.getFile(), written, 96000.0));

    double sampleRate = 0.0;
    const auto read = readAudioFile (wav.getFile(), sampleRate);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (sampleRate, 96000.0);
    ASSERT_EQ (read->getNumChannels(), 2);
    ASSERT_EQ (read->getNumSamples(), 1000);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (read->getSample (channel, i), written.getSample (channel, i)) << channel << ", " << i;

    // The hosts take mono or stereo: more channels are refused when the file is read.
    ASSERT_TRUE (writeWavFile (threeChannels.getFile(), makeTestSignal (TestSignal::noise, 3, 1000, 96000.0), 96000.0));
    sampleRate = 0.0;
    EXPECT_FALSE (readAudioFile (threeChannels.getFile(), sampleRate).has_value());

    ASSERT_TRUE (text.getFile().replaceWithText ("not audio"));
    EXPECT_FALSE (readAudioFile (text.getFile(), sampleRate).has_value());
    EXPECT_FALSE (readAudioFile (wav.getFile().getSiblingFile ("missing.wav"), sampleRate).has_value());
    EXPECT_EQ (sampleRate, 0.0);
}
} // namespace quorvane::render

namespace quorvane::render
{
namespace
{
    // The index is 3 × character + bands − 1, with Nice, Push and Stress as characters 0 to 2; for
    // example, 4 = 3 × 1 + 2 − 1 gives "2-Band Push".
    const juce::StringArray modeNames { "1-Band Nice", "2-Band Nice", "3-Band Nice", "1-Band Push", "2-Band Push",
                                        "3-Band Push", "1-Band Stress", "2-Band Stress", "3-Band Stress" };

    // The input is kept beside the result so that the output can be checked against it.
    struct Rendered
    {
        RenderResult result;
        juce::AudioBuffer<float> input;
    };

    // One render of noise through a fresh instance in a mode, with parameter texts.
    Rendered renderMode (int modeIndex, const PrivateSettings& settings, const juce::StringArray& parameterTexts,
                         RenderOptions options = {}, double seconds = 1.0, int channels = 2)
    {
        // If loading fails, empty buffers come back; the failure is already recorded inside load.
        Rendered rendered;
        const auto plugin = load (options.sampleRate, options.blockSize);
        if (plugin == nullptr)
            return rendered;
        // The caller's settings are copied and only the mode is overridden, so one settings value
        // serves every mode.
        auto withMode = settings;
        withMode.modeIndex = modeIndex;
        EXPECT_TRUE (applyPrivateSettings (*plugin, withMode));
        // Each text is split at its first "=": "Band 1 Push=60 %" gives the name "Band 1 Push" and
        // the text "60 %".
        for (const auto& setting : parameterTexts)
            EXPECT_TRUE (setParameterFromText (*plugin, setting.upToFirstOccurrenceOf ("=", false, false),
                                               setting.fromFirstOccurrenceOf ("=", false, false)));
        // The length is truncated to whole samples: 0.5 s at 44100 Hz gives 22050.
        rendered.input = makeTestSignal (TestSignal::noise, channels, (int) (seconds * options.sampleRate), options.sampleRate);
        rendered.result = render (*plugin, rendered.input, options);
        return rendered;
    }

    // The largest difference between two renders from sample `from` on. A graph starts playing
    // when the plug-in's own message thread has caught up, so renders are compared once settled.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
    {
        // Loops over a's channels and samples, so b must have at least as many of each.
        float largest = 0.0f;
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = from; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
        return largest;
    }

    // The largest difference between the output and the input delayed by the latency, after
    // skipping the first settle samples.
    float largestDifferenceFromDelayedInput (const Rendered& rendered, int settle)
    {
        // The loop reads input at i − latency, so settle must be at least the latency; for
        // example, 2304 in the aligned test.
        const auto latency = rendered.result.latencySamples;
        float largest = 0.0f;
        for (int channel = 0; channel < rendered.input.getNumChannels(); ++channel)
            for (int i = settle; i < rendered.input.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (rendered.result.output.getSample (channel, i)
                                                       - rendered.input.getSample (channel, i - latency)));
        return largest;
    }
} // namespace

// Each parameter is a (sample rate, oversampling) pair.
class EveryMode : public testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (EveryMode, RendersFiniteSoundForNoise)
{
    const auto [sampleRate, oversampling] = GetParam();
    for (int mode = 0; mode < 9; ++mode)
    {
        SCOPED_TRACE (modeNames[mode]);
        // Only the oversampling field is set here; renderMode overwrites the mode field.
        const auto rendered = renderMode (mode, { {}, oversampling, {} }, { "Band 1 Push=60 %", "Band 2 Push=60 %", "Band 3 Push=60 %" },
                                          { sampleRate, 512 }, 0.5);
        EXPECT_TRUE (rendered.result.finite);
        EXPECT_GT (rendered.result.rms, 0.01f);
    }
}

// 3 rates × 3 oversampling values give nine instantiations, each rendering all nine modes.
INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, EveryMode,
                          testing::Combine (testing::Values (44100.0, 48000.0, 96000.0), testing::Values (0, 1, 2)));

TEST (RenderHost, OneBandWithEnableOffPassesTheInputThrough)
{
    // Modes 0, 3 and 6 are the 1-Band modes.
    for (const auto mode : { 0, 3, 6 })
    {
        for (const auto channels : { 1, 2 })
        {
            const auto rendered = renderMode (mode, {}, { "Enable=Off", "Band 1 Push=80 %", "Clipper=50 %" }, {}, 1.0, channels);
            // Mono and stereo must both match the delayed input to within 1e-5 after 4800 samples.
            EXPECT_LT (largestDifferenceFromDelayedInput (rendered, 4800), 1.0e-5f) << modeNames[mode] << ", " << channels << " ch";
        }
    }
}

TEST (RenderHost, SplitModesWithEnableOffPlayTheSumOfTheirBands)
{
    // The split modes tried are 2-Band Nice, 3-Band Nice, 2-Band Push and 3-Band Stress.
    for (const auto mode : { 1, 2, 4, 8 })
    {
        SCOPED_TRACE (modeNames[mode]);
        // The dry path is the sum of the split bands: an allpass of the input, whatever the
        // wet-path settings; with linear-phase splitting it is the input delayed.
        const auto quiet = renderMode (mode, {}, { "Enable=Off" });
        const auto pushed = renderMode (mode, {}, { "Enable=Off", "Band 1 Push=90 %", "Band 2 Push=90 %", "Clipper=80 %", "Denoise=50 %" });
        // Wet-path settings must make no difference to the output once both renders have settled.
        EXPECT_LT (largestDifference (quiet.result.output, pushed.result.output, 9600), 1.0e-6f);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (quiet.result.rms), -12.0f, 0.3f);

        // With linear phase on, the summed bands must equal the input shifted by the reported
        // latency.
        const auto linear = renderMode (mode, { {}, {}, true }, { "Enable=Off" });
        EXPECT_LT (largestDifferenceFromDelayedInput (linear, 9600), 1.0e-4f);
    }
}

TEST (RenderHost, WrapperBypassMatchesEnableOff)
{
    for (const auto mode : { 3, 5 })
    {
        const auto disabled = renderMode (mode, {}, { "Enable=Off", "Band 1 Push=70 %" });
        RenderOptions bypassed;
        // Bypass here is the host wrapper's, not the plug-in's Enable parameter.
        bypassed.bypassed = true;
        const auto viaBypass = renderMode (mode, {}, { "Band 1 Push=70 %" }, bypassed);
        EXPECT_LT (largestDifference (disabled.result.output, viaBypass.result.output, 9600), 1.0e-6f) << modeNames[mode];
        // Bypassing must keep the latency the host sees, so that delay compensation does not
        // shift.
        EXPECT_EQ (disabled.result.latencySamples, viaBypass.result.latencySamples);
    }
}

// Aligned, linear-phase splitting with the effect off gives the input back from its first sample to
// its last; as it comes, the output is the input 2304 samples late.
TEST (RenderHost, AlignedRenderGivesTheInputBackFromItsFirstSample)
{
    // Without aligning, the output has the same length but starts 2304 samples late.
    for (const bool align : { false, true })
    {
        RenderOptions options;
        options.align = align;
        const auto rendered = renderMode (1, { {}, {}, true }, { "Enable=Off" }, options, 0.5);
        ASSERT_EQ (rendered.result.output.getNumSamples(), rendered.input.getNumSamples());
        // alignedBy reports how far the output was shifted: the latency when aligning, 0
        // otherwise.
        EXPECT_EQ (rendered.result.alignedBy, align ? 2304 : 0);
        if (align)
            EXPECT_LT (largestDifference (rendered.result.output, rendered.input, 0), 1.0e-4f);
        else
            EXPECT_LT (largestDifferenceFromDelayedInput (rendered, 2304), 1.0e-4f);
    }
}

TEST (RenderHost, LinearPhaseAt48kHzReports2304Samples)
{
    // Modes 1 and 2 with linear phase report 2304 samples. Mode 4 without it reports none.
    for (const auto mode : { 1, 2 })
        EXPECT_EQ (renderMode (mode, { {}, {}, true }, {}, {}, 0.25).result.latencySamples, 2304) << modeNames[mode];
    EXPECT_EQ (renderMode (4, {}, {}, {}, 0.25).result.latencySamples, 0);
}

TEST (RenderHost, RestoredStateRendersLikeTheOriginal)
{
    const auto source = load();
    ASSERT_NE (source, nullptr);
    // Mode 5 ("3-Band Push") with oversampling 1 and linear phase off.
    ASSERT_TRUE (applyPrivateSettings (*source, { 5, 1, false }));
    ASSERT_TRUE (setParameterFromText (*source, "Band 2 Push", "70 %"));
    ASSERT_TRUE (setParameterFromText (*source, "Band 2/3 Xover", "4000 Hz"));
    juce::MemoryBlock state;
    source->getStateInformation (state);

    const auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    // Each render starts from the settled plug-in: the restored mode plays from the first sample.
    const auto input = makeTestSignal (TestSignal::noise, 2, 96000, 48000.0);
    const auto original = render (*source, input, {});
    const auto copy = render (*restored, input, {});
    EXPECT_EQ (copy.latencySamples, original.latencySamples);
    // The comparison starts at sample 0: both instances are settled before rendering, so no part
    // of the output is skipped.
    EXPECT_LT (largestDifference (original.output, copy.output, 0), 1.0e-4f);
}
} // namespace quorvane::render
