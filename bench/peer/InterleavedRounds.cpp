#include "InterleavedRounds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace quorvane::peerbench
{
namespace
{
    constexpr int numChannels = 2;

    // Copies the signal's block starting at start into block, looping the signal.
    void fillBlock (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& signal, int start)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto position = (start + i) % signal.getNumSamples();
            for (int channel = 0; channel < numChannels; ++channel)
                block.setSample (channel, i, signal.getSample (channel, position));
        }
    }

    std::int64_t threadCpuNs()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (std::int64_t) now.tv_sec * 1000000000 + now.tv_nsec;
    }

    double playTimed (Contender& contender, const juce::AudioBuffer<float>& signal, int blockSize)
    {
        auto& plugin = *contender.plugin;
        // Hosts flush denormals on their audio threads; so does this one.
        const juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        double seconds = 0.0;
        for (int start = 0; start + blockSize <= signal.getNumSamples(); start += blockSize)
        {
            fillBlock (block, signal, start);
            const auto cpuBefore = threadCpuNs();
            const auto began = std::chrono::steady_clock::now();
            plugin.processBlock (block, midi);
            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
            contender.blockCpuNs.push_back (threadCpuNs() - cpuBefore);
            midi.clear();
        }
        return seconds;
    }
} // namespace

juce::String prepareAndWarmUp (Contender& contender, const juce::AudioBuffer<float>& signal, const RoundSettings& settings)
{
    auto& plugin = *contender.plugin;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // Some plug-ins name their two channels "discrete" rather than stereo; two in and two out do.
    const auto hasTwoInTwoOut = plugin.getTotalNumInputChannels() == numChannels && plugin.getTotalNumOutputChannels() == numChannels;
    if (! plugin.setBusesLayout (layout) && ! hasTwoInTwoOut)
        return "takes no stereo in and out";

    plugin.setNonRealtime (false);
    plugin.prepareToPlay (settings.sampleRate, settings.blockSize);

    if (contender.configure)
        if (const auto problem = contender.configure (plugin); problem.isNotEmpty())
            return problem;

    const auto second = (int) std::lround (settings.sampleRate);
    juce::AudioBuffer<float> block (numChannels, settings.blockSize);
    juce::MidiBuffer midi;
    int audibleSamples = 0;
    int position = 0;
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 15000.0;

    while (audibleSamples < 2 * second)
    {
        if (juce::Time::getMillisecondCounterHiRes() > giveUpAt)
            return "stayed silent while warming up";

        fillBlock (block, signal, position);
        position = (position + settings.blockSize) % signal.getNumSamples();
        plugin.processBlock (block, midi);
        midi.clear();
        ++contender.warmUpBlocks;

        if (block.getMagnitude (0, settings.blockSize) > 0.0f || audibleSamples >= second)
            audibleSamples += settings.blockSize;
        else
            audibleSamples = 0;

        // The plug-ins' latency reports and mode loads arrive on this, the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return {};
}

void runInterleavedRounds (std::vector<Contender>& contenders, const juce::AudioBuffer<float>& signal,
                           const RoundSettings& settings)
{
    const auto count = contenders.size();
    const auto blocksPerRound = (size_t) (signal.getNumSamples() / settings.blockSize);
    for (auto& contender : contenders)
        contender.blockCpuNs.reserve (blocksPerRound * (size_t) settings.rounds);

    for (int round = 0; round < settings.rounds; ++round)
        for (size_t i = 0; i < count; ++i)
        {
            auto& contender = contenders[(i + (size_t) round) % count];
            contender.roundSeconds.push_back (playTimed (contender, signal, settings.blockSize));
        }
}

CoreShare coreShare (const Contender& contender, double audioSecondsPerRound)
{
    auto seconds = contender.roundSeconds;
    if (seconds.empty() || audioSecondsPerRound <= 0.0)
        return {};
    std::sort (seconds.begin(), seconds.end());
    const auto middle = seconds.size() / 2;
    const auto median = seconds.size() % 2 != 0 ? seconds[middle] : 0.5 * (seconds[middle - 1] + seconds[middle]);
    const auto percent = [audioSecondsPerRound] (double s) { return 100.0 * s / audioSecondsPerRound; };
    return { percent (median), percent (seconds.front()), percent (seconds.back()) };
}
} // namespace quorvane::peerbench

namespace quorvane::peerbench
{
WorstBlocks worstBlocks (const Contender& contender, const RoundSettings& settings)
{
    const auto& times = contender.blockCpuNs;
    if (times.empty())
        return {};

    const auto slowest = std::max_element (times.begin(), times.end());
    auto sorted = times;
    std::sort (sorted.begin(), sorted.end());
    const auto blockNs = 1.0e9 * settings.blockSize / settings.sampleRate;
    const auto percent = [&] (double fraction)
    {
        const auto index = std::min (sorted.size() - 1, (size_t) (fraction * (double) sorted.size()));
        return 100.0 * (double) sorted[index] / blockNs;
    };
    return { percent (0.999), percent (0.9999), 100.0 * (double) *slowest / blockNs,
             contender.warmUpBlocks + (std::int64_t) (slowest - times.begin()) };
}
} // namespace quorvane::peerbench
