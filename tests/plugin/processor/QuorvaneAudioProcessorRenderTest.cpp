// Whole renders through the processor: its parameters, its mode loads and the engine's builds at
// every rate and oversampling setting a host may pick.

#include "ProcessorFixtures.h"

#include "processor/ParameterIds.h"
#include "support/AudioChecks.h"
#include "units/dsp/BandSplitter.h"

#include <array>

#include <cmath>
#include <thread>

namespace quorvane
{
namespace
{
    namespace ids = ParameterIds;

    constexpr int renderBlockSize = 512;

    // A fresh processor in a mode, with every band pushed, so that the characters' followers are
    // heard.
    struct RenderSetup
    {
        int mode = 0;
        int oversampling = 0;
        bool linearPhase = false;
    };

    void configure (QuorvaneAudioProcessor& processor, const RenderSetup& setup)
    {
        auto& internal = processor.getInternalParameters();
        test::setRaw (internal, ids::mode, (float) setup.mode);
        test::setRaw (internal, ids::oversampling, (float) setup.oversampling);
        test::setRaw (internal, ids::linearPhase, setup.linearPhase ? 1.0f : 0.0f);
        for (const auto* push : { ids::band1Push, ids::band2Push, ids::band3Push })
            test::setRaw (processor.getHostParameters(), push, 0.6f);
    }

    // Renders blocks of the same noise through a prepared processor on the calling thread.
    juce::AudioBuffer<float> renderNoise (QuorvaneAudioProcessor& processor, int numBlocks)
    {
        juce::AudioBuffer<float> audio (2, numBlocks * renderBlockSize);
        juce::Random random (17);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

        juce::MidiBuffer midi;
        for (int block = 0; block < numBlocks; ++block)
        {
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), block * renderBlockSize, renderBlockSize);
            processor.processBlock (view, midi);
        }
        return audio;
    }

    using test::allFinite;

    // The level in dB of the left channel's last two blocks in three analysis bands: below 250 Hz,
    // 250 Hz to 2.5 kHz, above 2.5 kHz.
    std::array<float, 3> bandLevels (const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        tarvex::BandSplitter lowSplit, highSplit;
        lowSplit.prepare (sampleRate);
        highSplit.prepare (sampleRate);
        lowSplit.setCutoff (250.0);
        highSplit.setCutoff (2500.0);

        std::array<double, 3> energy {};
        const int measuredFrom = audio.getNumSamples() - 2 * renderBlockSize;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float x = audio.getSample (0, i);
            float low, lowR, rest, restR, mid, midR, high, highR;
            lowSplit.splitStereo (x, x, low, lowR, rest, restR);
            highSplit.splitStereo (rest, rest, mid, midR, high, highR);

            if (i >= measuredFrom)
                for (const auto& [band, value] : { std::pair { 0, low }, { 1, mid }, { 2, high } })
                    energy[(size_t) band] += (double) value * value;
        }

        std::array<float, 3> levels {};
        for (size_t band = 0; band < 3; ++band)
            levels[band] = juce::Decibels::gainToDecibels ((float) std::sqrt (energy[band] / (2 * renderBlockSize)), -200.0f);
        return levels;
    }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
        return largest;
    }
} // namespace

class ProcessorRender : public testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (ProcessorRender, EveryModeSoundsAndEachCharacterIsItsOwn)
{
    const auto [sampleRate, oversampling] = GetParam();
    constexpr int numBlocks = 6;

    // Mode index = character x 3 + band index.
    std::array<juce::AudioBuffer<float>, 9> rendered;
    for (int mode = 0; mode < 9; ++mode)
    {
        SCOPED_TRACE ("mode " + juce::String (mode));
        QuorvaneAudioProcessor processor;
        configure (processor, { mode, oversampling, false });
        test::prepareOffline (processor, sampleRate, renderBlockSize);
        rendered[(size_t) mode] = renderNoise (processor, numBlocks);
        EXPECT_TRUE (allFinite (rendered[(size_t) mode]));
        EXPECT_GT (rendered[(size_t) mode].getRMSLevel (0, (numBlocks - 2) * renderBlockSize, 2 * renderBlockSize), 0.01f);
    }

    // A character is heard as level: some analysis band is at least 0.1 dB louder or softer than
    // in Nice with the same bands.
    for (int bandIndex = 0; bandIndex < 3; ++bandIndex)
    {
        const auto nice = bandLevels (rendered[(size_t) bandIndex], sampleRate);

        for (const auto character : { 1, 2 })
        {
            const auto levels = bandLevels (rendered[(size_t) (character * 3 + bandIndex)], sampleRate);
            float largest = 0.0f;
            for (size_t band = 0; band < 3; ++band)
                largest = std::max (largest, std::abs (levels[band] - nice[band]));

            EXPECT_GT (largest, 0.1f) << "character " << character << " of " << bandIndex + 1 << " band(s) sounds like Nice";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, ProcessorRender,
                          testing::Combine (testing::Values (44100.0, 48000.0, 96000.0, 192000.0), testing::Values (0, 1, 2)));

// Offline, the engine waits for its builds and skips the fades that real-time playback holds
// until the host has heard of a new latency; so what an offline render produces, from its first
// block on, must not depend on whether the message thread has delivered that latency yet. A host
// is told the latency before it renders, whichever thread it prepares on, so that it compensates
// every render alike: the offline prepare takes the graph over and reports its latency.
TEST (OfflineRenderThreads, IsTheSameWhetherOrNotTheLatencyWasDelivered)
{
    for (const auto& setup : { RenderSetup { 1, 0, true }, RenderSetup { 5, 1, false }, RenderSetup { 7, 2, true } })
    {
        SCOPED_TRACE ("mode " + juce::String (setup.mode));
        constexpr int numBlocks = 8;

        // Prepared on the message thread: the host hears the latency before the first block.
        QuorvaneAudioProcessor delivered;
        configure (delivered, setup);
        test::HostNotifications notifications (delivered);
        test::prepareOffline (delivered, 48000.0, renderBlockSize);
        EXPECT_FALSE (delivered.getEngineInstance()->runtime->isLatencyReportPending());
        EXPECT_GT (delivered.getLatencySamples(), 0);
        EXPECT_EQ (notifications.latencyChanges, 1);
        const auto withDelivery = renderNoise (delivered, numBlocks);
        test::pumpMessages (20);
        EXPECT_EQ (notifications.latencyChanges, 1);

        // Prepared and rendered on a host's render thread while the message thread is busy: the
        // engine's report stays pending throughout, but the processor reports the latency of the
        // graph its prepare took over.
        QuorvaneAudioProcessor pending;
        configure (pending, setup);
        juce::AudioBuffer<float> withoutDelivery;
        std::thread renderThread ([&]
        {
            test::prepareOffline (pending, 48000.0, renderBlockSize);
            withoutDelivery = renderNoise (pending, numBlocks);
        });
        renderThread.join();
        EXPECT_TRUE (pending.getEngineInstance()->runtime->isLatencyReportPending());
        EXPECT_EQ (pending.getLatencySamples(), delivered.getLatencySamples());

        EXPECT_GT (withDelivery.getRMSLevel (0, 0, withDelivery.getNumSamples()), 0.01f);
        EXPECT_EQ (largestDifference (withDelivery, withoutDelivery), 0.0f);

        // Delivered late, it is the same latency.
        EXPECT_TRUE (test::pumpMessagesUntil ([&pending] { return ! pending.getEngineInstance()->runtime->isLatencyReportPending(); }));
        EXPECT_EQ (pending.getLatencySamples(), delivered.getLatencySamples());
    }
}
} // namespace quorvane
