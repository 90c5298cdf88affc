// The whole plug-in as a host drives it: each of the nine modes through QuorvaneAudioProcessor in
// real-time mode, stereo 48 kHz noise, at 1x/2x/4x oversampling and 64/512-sample blocks.
//
// Counters: "core%" is the share of one core the plug-in takes to keep up with real time (time
// spent processing / duration of the audio processed); "worst%" is the slowest block as a share of
// that block's duration, the figure that decides dropouts. "denormalInput" compares subnormal
// with normal input per mode at 1x and 4x.
//
//   build/bench/quorvane_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include "PluginBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
using namespace quorvane::bench;

// Arguments: mode index (character x 3 + band index), oversampling exponent, block size, linear
// phase (0 or 1).
void pluginBlock (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto exponent = (int) state.range (1);
    const auto blockSize = (int) state.range (2);
    const bool linearPhase = state.range (3) != 0;

    quorvane::QuorvaneAudioProcessor processor;
    configure (processor, mode, exponent, linearPhase);
    NoiseFeed feed;
    if (! prepareAndSettle (processor, blockSize, feed))
    {
        state.SkipWithError ("the plug-in never played");
        return;
    }

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    using Clock = std::chrono::steady_clock;
    double worstSeconds = 0.0;
    double totalSeconds = 0.0;

    for (auto _ : state)
    {
        feed.fill (buffer);
        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
        state.SetIterationTime (seconds);
        worstSeconds = std::max (worstSeconds, seconds);
        totalSeconds += seconds;
    }

    const double blockSeconds = blockSize / sampleRate;
    const double audioSeconds = (double) state.iterations() * blockSeconds;
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
    state.counters["core%"] = 100.0 * totalSeconds / audioSeconds;
    state.counters["worst%"] = 100.0 * worstSeconds / blockSeconds;
    const auto label = labelOf (mode, exponent)
                       + (linearPhase ? " linear phase" : "") + ", " + juce::String (blockSize) + " samples";
    state.SetLabel (label.toStdString());
}

BENCHMARK (pluginBlock)
    ->ArgNames ({ "mode", "exp", "block", "lin" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 8, 1), { 0, 1, 2 }, { 64, 512 }, { 0 } })
    ->Args ({ 8, 0, 512, 1 })
    ->Args ({ 8, 0, 64, 1 })
    ->UseManualTime()
    ->MinTime (0.3)
    ->Unit (benchmark::kMicrosecond);

// Denormal input against normal input, block by block in two processors alike but for their
// input: subnormal noise (peaking at 1e-39) must not send the processing to the slow path.
// Manual time is the denormal block's; "ratio" is the denormal blocks' time over the normal ones'.
// Wall clock is what counts here: an instruction count (callgrind) does not see the microcode
// assists that make subnormal arithmetic slow.
// Arguments: mode index, oversampling exponent.
void denormalInput (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto exponent = (int) state.range (1);
    constexpr int blockSize = 512;

    quorvane::QuorvaneAudioProcessor normal, denormal;
    NoiseFeed normalFeed, denormalFeed (1.0e-39f);
    configure (normal, mode, exponent, false);
    configure (denormal, mode, exponent, false);
    if (! prepareAndSettle (normal, blockSize, normalFeed) || ! prepareAndSettle (denormal, blockSize, denormalFeed))
    {
        state.SkipWithError ("the plug-in never played");
        return;
    }

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    using Clock = std::chrono::steady_clock;
    const auto timeBlock = [&] (quorvane::QuorvaneAudioProcessor& processor, NoiseFeed& feed)
    {
        feed.fill (buffer);
        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
        return seconds;
    };

    double normalSeconds = 0.0;
    double denormalSeconds = 0.0;
    for (auto _ : state)
    {
        normalSeconds += timeBlock (normal, normalFeed);
        const auto seconds = timeBlock (denormal, denormalFeed);
        denormalSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    state.counters["ratio"] = denormalSeconds / normalSeconds;
    state.SetLabel (labelOf (mode, exponent).toStdString());
}

BENCHMARK (denormalInput)
    ->ArgNames ({ "mode", "exp" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 8, 1), { 0, 2 } })
    ->UseManualTime()
    ->MinTime (0.3)
    ->Unit (benchmark::kMicrosecond);
} // namespace
