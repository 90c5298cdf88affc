#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quorvane::peerbench
{
// One plug-in instance in the comparison, and the time each round took it.
struct Contender
{
    juce::String label;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    // Sets the parameters after prepareToPlay; returns what went wrong, or an empty string.
    std::function<juce::String (juce::AudioPluginInstance&)> configure;
    bool isPeer = false;
    std::vector<double> roundSeconds;
    // The thread CPU time of each timed block, in order, and how many blocks the warm-up played
    // before them (so that a block's index since prepare is known).
    std::vector<std::int64_t> blockCpuNs;
    int warmUpBlocks = 0;
};

struct RoundSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int rounds = 20;
};

// Prepares the plug-in for stereo in and out as a live host does, configures it and plays
// the signal until its output has been audible for a second (an engine builds its graph on
// another thread first) and one second more. Returns what went wrong, or an empty string.
juce::String prepareAndWarmUp (Contender& contender, const juce::AudioBuffer<float>& signal, const RoundSettings& settings);

// Plays the whole signal through every contender in turn, once per round, timing processBlock
// alone; the order rotates from round to round so that no plug-in always follows the same one.
void runInterleavedRounds (std::vector<Contender>& contenders, const juce::AudioBuffer<float>& signal,
                           const RoundSettings& settings);

// The share of one core the rounds took (processing time over audio time, in %): the median round,
// and the fastest and slowest as a sign of how loaded the machine was.
struct CoreShare
{
    double median = 0.0, fastest = 0.0, slowest = 0.0;
};

CoreShare coreShare (const Contender& contender, double audioSecondsPerRound);

// The slowest timed blocks by the audio thread's own CPU time (so a paused machine does not count),
// as a share of the block's duration in %: the 99.9th and 99.99th percentiles and the maximum, with
// the maximum's block index since prepare.
struct WorstBlocks
{
    double p999 = 0.0, p9999 = 0.0, max = 0.0;
    std::int64_t maxBlock = -1;
};

WorstBlocks worstBlocks (const Contender& contender, const RoundSettings& settings);
} // namespace quorvane::peerbench
