// The whole plug-in as a host drives it: each of the nine modes through QuorvaneAudioProcessor in
// real-time mode, stereo 48 kHz noise, at 1x/2x/4x oversampling and 64/512-sample blocks.
//
// Counters: "core%" is the share of one core the plug-in takes to keep up with real time (time
// spent processing / duration of the audio processed); "worst%" is the slowest block as a share of
// that block's duration, the figure that decides dropouts. "denormalInput" compares subnormal
// with normal input per mode at 1x and 4x.
//
//   build/bench/quorvane_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include "processor/ParameterIds.h"
#include "processor/QuorvaneAudioProcessor.h"

#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace
{
namespace ids = quorvane::ParameterIds;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

const std::array<const char*, 9> modeNames { "1-Band Nice", "2-Band Nice", "3-Band Nice",
                                             "1-Band Push", "2-Band Push", "3-Band Push",
                                             "1-Band Stress", "2-Band Stress", "3-Band Stress" };

void setRaw (juce::AudioProcessorValueTreeState& parameters, const char* id, float raw)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

// One second of noise peaking at the given level, played in a loop.
juce::AudioBuffer<float> makeNoise (float peak)
{
    juce::AudioBuffer<float> noise (numChannels, (int) sampleRate);
    juce::Random random (17);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (channel, i, peak * (2.0f * random.nextFloat() - 1.0f));
    return noise;
}

class NoiseFeed
{
public:
    explicit NoiseFeed (float peak = 0.25f) : noise (makeNoise (peak)) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, position = (position + 1) % noise.getNumSamples())
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample (channel, i, noise.getSample (channel, position));
    }

private:
    const juce::AudioBuffer<float> noise;
    int position = 0;
};

bool isPlaying (quorvane::QuorvaneAudioProcessor& processor)
{
    auto& engine = *processor.getEngineInstance();
    return ! engine.dataModel->engineSilenced.get() && ! engine.runtime->isLatencyReportPending()
           && engine.runtime->getProcessor().getFader().getState() == tarvex::OutputFader::playing;
}

void configure (quorvane::QuorvaneAudioProcessor& processor, int mode, int exponent, bool linearPhase)
{
    auto& internal = processor.getInternalParameters();
    setRaw (internal, ids::mode, (float) mode);
    setRaw (internal, ids::oversampling, (float) exponent);
    setRaw (internal, ids::linearPhase, linearPhase ? 1.0f : 0.0f);
    for (const auto* push : { ids::band1Push, ids::band2Push, ids::band3Push })
        setRaw (processor.getHostParameters(), push, 0.6f);
}

// Prepares for real time and plays until the engine plays, then a second more of the feed so that
// followers and smoothers reach their steady state. False when the engine never played.
bool prepareAndSettle (quorvane::QuorvaneAudioProcessor& processor, int blockSize, NoiseFeed& feed)
{
    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    processor.setNonRealtime (false);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    // The builder thread builds the graph; the message thread delivers its latency; then the
    // engine fades in.
    for (int block = 0; block < 20000 && ! isPlaying (processor); ++block)
    {
        feed.fill (buffer);
        processor.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    if (! isPlaying (processor))
        return false;

    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
    {
        feed.fill (buffer);
        processor.processBlock (buffer, midi);
    }
    return true;
}

juce::String labelOf (int mode, int exponent)
{
    return juce::String (modeNames[(size_t) mode]) + " " + juce::String (1 << exponent) + "x";
}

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
