// The latency of the plug-in's settings at a rate, found without building a graph, is the one the
// graph built for them plays with: a restore or a prepare tells it before that graph exists.

#include "ProcessorFixtures.h"

#include "processor/SettingsLatency.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
namespace
{
    // The latency of the graph a processor plays with these settings at this rate.
    int builtLatency (const LatencySettings& settings, double sampleRate)
    {
        QuorvaneAudioProcessor processor;
        const auto chunk = settingsChunk (modeIndexOf (settings.mode), settings.oversampling, settings.linearPhase);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        prepareOffline (processor, sampleRate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        EXPECT_TRUE (processUntilPlaying (processor, buffer));
        return processor.getEngineInstance()->runtime->getLatency();
    }
} // namespace

TEST (SettingsLatency, IsTheLatencyTheirGraphPlaysWith)
{
    // Every mode with every oversampling and both splittings at 48 kHz; the modes with a split at
    // other rates, odd ones too, and where oversampling is capped.
    struct Case
    {
        double sampleRate;
        int mode, oversampling;
        bool linearPhase;
    };
    std::vector<Case> cases;
    for (int mode = 0; mode < 9; ++mode)
        for (int oversampling = 0; oversampling < 3; ++oversampling)
            for (const bool linearPhase : { false, true })
                cases.push_back ({ 48000.0, mode, oversampling, linearPhase });
    for (const auto rate : { 44100.0, 44100.5, 50000.0, 64000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
        for (const auto& [mode, oversampling] : { std::pair { 1, 0 }, { 2, 1 }, { 7, 2 } })
            cases.push_back ({ rate, mode, oversampling, true });
    cases.push_back ({ 44100.0, 3, 2, false });

    SettingsLatency latencies;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, mode " + juce::String (c.mode) + ", oversampling " + juce::String (c.oversampling)
                      + (c.linearPhase ? ", linear phase" : ""));
        const LatencySettings settings { modeFromIndex (c.mode), c.linearPhase, c.oversampling };
        const auto measured = latencies.measure (settings, c.sampleRate);
        ASSERT_TRUE (measured.has_value());
        EXPECT_EQ (*measured, builtLatency (settings, c.sampleRate));
    }

    // Two bands with linear phase, as a host that moves a session between these rates reads them.
    const LatencySettings twoBandsLinear { modeFromIndex (1), true, 0 };
    EXPECT_EQ (latencies.measure (twoBandsLinear, 44100.0), 2117);
    EXPECT_EQ (latencies.measure (twoBandsLinear, 48000.0), 2304);
    EXPECT_EQ (latencies.measure (twoBandsLinear, 96000.0), 4608);

    // No graph is built below 44.1 kHz, nor without a rate.
    EXPECT_FALSE (latencies.measure (twoBandsLinear, 22050.0).has_value());
    EXPECT_FALSE (latencies.measure (twoBandsLinear, 0.0).has_value());
}
} // namespace quorvane::test
