#include "units/dsp/OutputLimiter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// A stereo block that keeps the limiter busy (refreshed from a copy each time, which costs a small
// fraction of the total); the rate counter reads as time per sample frame.
void outputLimiterBlock (benchmark::State& state)
{
    constexpr int blockSize = 512;
    tarvex::OutputLimiter limiter;
    limiter.prepare (48000.0);
    limiter.setThreshold (0.5f);

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            source.setSample (ch, n, std::sin (0.05f * static_cast<float> (n)) * (n % 64 == 0 ? 1.0f : 0.6f));

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, 0, blockSize);

        limiter.processBlock (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (blockSize),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (outputLimiterBlock);
