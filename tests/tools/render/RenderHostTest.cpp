#include "RenderHost.h"

#include <gtest/gtest.h>

namespace quorvane::render
{
namespace
{
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        auto loaded = loadPlugin (builtPluginBundle(), sampleRate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        return std::move (loaded.instance);
    }

    // The private value of the plug-in's chunk, as the host keeps it.
    double privateValue (juce::AudioPluginInstance& plugin, const char* id)
    {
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
    ASSERT_TRUE (applyPrivateSettings (*source, { 7, 1, true }));

    juce::MemoryBlock state;
    source->getStateInformation (state);

    const auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (findParameter (*restored, "Band 2 Push")->getCurrentValueAsText(), "40 %");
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
    const auto input = makeTestSignal (TestSignal::noise, 2, 44100, 44100.0);
    const auto result = render (*plugin, input, { 44100.0, 300 });
    EXPECT_TRUE (result.finite);
    EXPECT_GT (result.rms, 0.01f);
    EXPECT_EQ (result.output.getNumSamples(), input.getNumSamples());
    EXPECT_GT (result.realTimeFactor, 0.0);
}
} // namespace quorvane::render
