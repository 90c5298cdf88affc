/*
 * Compares JUCE's exact decibel conversions with the fast forms in both directions. Each exact and
 * fast pair is timed on the same arguments and the same silence floor.
 */
#include "units/dsp/FastPowLog.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{
// The silence floor given to both forms. In the JUCE forms, decibels at or below it give a gain of
// 0, and gains that would map lower read as this value.
constexpr float silenceDecibels = -100.0f;

// Nanoseconds per call over 1024 arguments spread across the range the per-sample sites see:
// -100..+24 dB, gains 1e-6..2.
template <typename Form>
void runForm (benchmark::State& state, float from, float to, Form&& form)
{
    std::array<float, 1024> inputs;
    // 389 is odd and so coprime with 1024, which means the index takes every value once, in
    // scattered order. The arguments run from `from` up to, but not including, `to`. For decibels,
    // i = 0 gives exactly -100 and i = 1 gives about -52.9 dB.
    for (size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = from + (to - from) * static_cast<float> ((i * 389) % inputs.size()) / static_cast<float> (inputs.size());

    for (auto _ : state)
        for (const float x : inputs)
            benchmark::DoNotOptimize (form (x));

    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (inputs.size()));
}

void BM_DecibelsToGainExact (benchmark::State& state)
{
    runForm (state, -100.0f, 24.0f, [] (float x) { return juce::Decibels::decibelsToGain (x, silenceDecibels); });
}

void BM_DecibelsToGainFast (benchmark::State& state)
{
    runForm (state, -100.0f, 24.0f, [] (float x) { return tarvex::fastPowLog::decibelsToGain (x, silenceDecibels); });
}

void BM_GainToDecibelsExact (benchmark::State& state)
{
    runForm (state, 1.0e-6f, 2.0f, [] (float x) { return juce::Decibels::gainToDecibels (x, silenceDecibels); });
}

void BM_GainToDecibelsFast (benchmark::State& state)
{
    runForm (state, 1.0e-6f, 2.0f, [] (float x) { return tarvex::fastPowLog::gainToDecibels (x, silenceDecibels); });
}
} // namespace

BENCHMARK (BM_DecibelsToGainExact);
BENCHMARK (BM_DecibelsToGainFast);
BENCHMARK (BM_GainToDecibelsExact);
BENCHMARK (BM_GainToDecibelsFast);
