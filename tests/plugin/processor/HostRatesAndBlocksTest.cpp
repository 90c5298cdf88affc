// Every mode at the sample rates and block sizes hosts really use: it prepares, plays, stays finite
// and tells the host the latency its audio really has.
//
// CI runs a subset that still covers every rate, every block size and every mode; set
// QUORVANE_HOST_SWEEP=1 for every combination.

#include "ProcessorFixtures.h"

#include "processor/ParameterIds.h"
#include "support/AudioChecks.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <span>

namespace quorvane
{
namespace
{
    namespace ids = ParameterIds;

    constexpr std::array sampleRates { 22050.0, 32000.0, 44100.0, 44100.5, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };

    // A fixed block size, or a run of varying sizes (0 included: some hosts send empty blocks).
    constexpr int varyingBlocks = -1;
    constexpr std::array blockPatterns { 1, 7, 64, 512, 4096, varyingBlocks };
    constexpr std::array varyingSizes { 512, 1, 4096, 0, 7, 300, 64, 2048, 13, 4095 };
    constexpr int numModes = 9;
    constexpr int numOversamplings = 3;

    struct HostSetting
    {
        double sampleRate;
        int blockPattern;
        int mode;
        int oversampling; // exponent: 1x, 2x, 4x
    };

    // The engine builds no graph below 44.1 kHz; there the plug-in stays silent.
    constexpr double lowestPlayingRate = 44100.0;

    std::string nameOf (const testing::TestParamInfo<HostSetting>& info)
    {
        const auto& setting = info.param;
        const auto wholeHertz = setting.sampleRate == std::floor (setting.sampleRate);
        const auto rate = juce::String (setting.sampleRate, wholeHertz ? 0 : 1).replaceCharacter ('.', '_');
        const auto blocks = setting.blockPattern == varyingBlocks ? juce::String ("Varying") : juce::String (setting.blockPattern);
        return ("Mode" + juce::String (setting.mode) + "Oversampled" + juce::String (1 << setting.oversampling) + "xAt" + rate + "HzBlocks" + blocks)
            .toStdString();
    }

    // The CI subset walks the four lists side by side, so each rate, block pattern, mode and oversampling turns
    // up at least once, and adds a case at 48 kHz for each mode that only met a rate too low to
    // play; the sweep takes every combination.
    std::vector<HostSetting> hostSettings()
    {
        std::vector<HostSetting> settings;
        if (const auto* sweep = std::getenv ("QUORVANE_HOST_SWEEP"); sweep != nullptr && std::atoi (sweep) != 0)
        {
            for (const auto rate : sampleRates)
                for (const auto pattern : blockPatterns)
                    for (int mode = 0; mode < numModes; ++mode)
                        for (int oversampling = 0; oversampling < numOversamplings; ++oversampling)
                            settings.push_back ({ rate, pattern, mode, oversampling });
            return settings;
        }

        std::array<bool, numModes> played {};
        const auto count = std::max ({ sampleRates.size(), blockPatterns.size(), (size_t) numModes });
        for (size_t i = 0; i < count; ++i)
        {
            const HostSetting setting { sampleRates[i % sampleRates.size()], blockPatterns[i % blockPatterns.size()],
                                        (int) (i % numModes), (int) (i % numOversamplings) };
            played[(size_t) setting.mode] |= setting.sampleRate >= lowestPlayingRate;
            settings.push_back (setting);
        }
        for (int mode = 0; mode < numModes; ++mode)
            if (! played[(size_t) mode])
                settings.push_back ({ 48000.0, blockPatterns[(size_t) mode % blockPatterns.size()], mode, mode % numOversamplings });
        return settings;
    }

    int largestBlockOf (int pattern)
    {
        return pattern == varyingBlocks ? *std::max_element (varyingSizes.begin(), varyingSizes.end()) : pattern;
    }

    // Plays audio through the processor in the blocks of a pattern, in place, carrying on through
    // the varying sizes from one call to the next as a host does.
    class BlockPlayer
    {
    public:
        BlockPlayer (QuorvaneAudioProcessor& p, int blockPattern) : processor (p), pattern (blockPattern) {}

        void play (juce::AudioBuffer<float>& audio)
        {
            for (int start = 0; start < audio.getNumSamples();)
            {
                const auto size = std::min (nextSize(), audio.getNumSamples() - start);
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, size);
                processor.processBlock (block, midi);
                start += size;

                // Now and then, as a host's message thread would, deliver what the engine posted.
                if ((samplesSincePump += size) >= pumpInterval)
                {
                    samplesSincePump = 0;
                    test::pumpMessages (0);
                }
            }
        }

    private:
        int nextSize()
        {
            if (pattern != varyingBlocks)
                return pattern;
            const auto size = varyingSizes[next];
            next = (next + 1) % varyingSizes.size();
            return size;
        }

        static constexpr int pumpInterval = 16384;

        QuorvaneAudioProcessor& processor;
        const int pattern;
        juce::MidiBuffer midi;
        size_t next = 0;
        int samplesSincePump = 0;
    };

    juce::AudioBuffer<float> noise (int numSamples)
    {
        juce::AudioBuffer<float> audio (2, numSamples);
        juce::Random random (29);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
        return audio;
    }

    using test::allFinite;

    // The index of the largest sample of the left channel; -1 for silence.
    int peakIndex (const juce::AudioBuffer<float>& audio)
    {
        const auto samples = std::span (audio.getReadPointer (0), (size_t) audio.getNumSamples());
        const auto peak = std::max_element (samples.begin(), samples.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        return *peak == 0.0f ? -1 : (int) std::distance (samples.begin(), peak);
    }

    void PrintTo (const HostSetting& setting, std::ostream* os)
    {
        *os << "mode " << setting.mode << " at " << (1 << setting.oversampling) << "x, " << setting.sampleRate << " Hz, blocks "
            << (setting.blockPattern == varyingBlocks ? juce::String ("of varying size") : juce::String (setting.blockPattern));
    }
} // namespace

class HostRatesAndBlocks : public testing::TestWithParam<HostSetting>
{
};

TEST_P (HostRatesAndBlocks, EveryModePlaysFiniteAudioWithTheLatencyItReports)
{
    const auto setting = GetParam();
    const auto seconds = [&] (double duration) { return (int) std::ceil (duration * setting.sampleRate); };

    QuorvaneAudioProcessor processor;
    test::setRaw (processor.getInternalParameters(), ids::mode, (float) setting.mode);
    test::setRaw (processor.getInternalParameters(), ids::oversampling, (float) setting.oversampling);
    for (const auto* push : { ids::band1Push, ids::band2Push, ids::band3Push })
        test::setRaw (processor.getHostParameters(), push, 0.6f);
    test::prepareOffline (processor, setting.sampleRate, largestBlockOf (setting.blockPattern));
    BlockPlayer player (processor, setting.blockPattern);

    // Plays: noise comes out, and only finite samples.
    const bool plays = setting.sampleRate >= lowestPlayingRate;
    auto audio = noise (seconds (0.3));
    player.play (audio);
    EXPECT_TRUE (allFinite (audio));
    const auto tail = seconds (0.05);
    const auto level = audio.getRMSLevel (0, audio.getNumSamples() - tail, tail);
    if (plays)
    {
        EXPECT_GT (level, 0.01f) << "never started playing";
    }
    else
    {
        EXPECT_EQ (level, 0.0f);
    }

    // Reports its latency: after silence, an impulse comes out that many samples later. Its peak
    // is where the oversampler's linear-phase filters put it; the band splitters' minimum-phase
    // filters may move it on by a fraction of a millisecond, never earlier.
    test::pumpMessages (20);
    const auto latency = processor.getLatencySamples();
    auto silence = juce::AudioBuffer<float> (2, seconds (0.5));
    silence.clear();
    player.play (silence);

    const auto dispersion = seconds (0.00025);
    auto impulse = juce::AudioBuffer<float> (2, latency + dispersion + seconds (0.05));
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    player.play (impulse);
    EXPECT_TRUE (allFinite (impulse));

    const auto peak = peakIndex (impulse);
    if (plays)
    {
        EXPECT_GE (peak, latency);
        EXPECT_LE (peak, latency + dispersion);
    }
    else
    {
        EXPECT_EQ (peak, -1);
        EXPECT_EQ (latency, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (HostSettings, HostRatesAndBlocks, testing::ValuesIn (hostSettings()), nameOf);
} // namespace quorvane
