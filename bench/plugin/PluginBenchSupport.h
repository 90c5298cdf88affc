#pragma once

#include "processor/QuorvaneAudioProcessor.h"

#include <array>

// What the plug-in benchmarks share: the modes, a looped noise feed and the set-up of a processor
// as a host would make it.
namespace quorvane::bench
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

inline const std::array<const char*, 9> modeNames { "1-Band Nice", "2-Band Nice", "3-Band Nice",
                                                    "1-Band Push", "2-Band Push", "3-Band Push",
                                                    "1-Band Stress", "2-Band Stress", "3-Band Stress" };

// One second of noise peaking at the given level, played in a loop.
class NoiseFeed
{
public:
    explicit NoiseFeed (float peak = 0.25f);

    void fill (juce::AudioBuffer<float>& buffer);

private:
    const juce::AudioBuffer<float> noise;
    int position = 0;
};

// The engine plays: built, its latency delivered and faded in.
bool isPlaying (QuorvaneAudioProcessor& processor);

// Mode index (character x 3 + band index), oversampling exponent, linear phase; every push at 60 %.
void configure (QuorvaneAudioProcessor& processor, int mode, int exponent, bool linearPhase);

// Prepares for real time at the bench's rate and the given block size.
void prepareRealtime (QuorvaneAudioProcessor& processor, int blockSize);

// Prepares for real time and plays until the engine plays, then a second more of the feed so that
// followers and smoothers reach their steady state. False when the engine never played.
bool prepareAndSettle (QuorvaneAudioProcessor& processor, int blockSize, NoiseFeed& feed);

juce::String labelOf (int mode, int exponent);
} // namespace quorvane::bench
