/*
 * Measures one oversampling round trip, up and then back down, of a 512-sample stereo noise block.
 * It runs every combination of exponent 1 or 2 with kernel 0 or 1, and skips with an error any
 * case whose kernel the processor does not accept.
 */
#include "units/dsp/Oversampler.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// One stereo host block up and back down again; the rate counter reads as time per host sample.
void oversamplerRoundTrip (benchmark::State& state)
{
    const int exponent = static_cast<int> (state.range (0));
    const auto kernel = static_cast<tarvex::Oversampler::Kernel> (state.range (1));
    constexpr int blockSize = 512;

    auto oversampler = std::make_unique<tarvex::Oversampler>();
    oversampler->prepare (2, blockSize, exponent);
    oversampler->setKernel (kernel);
    // Reading the kernel back catches a request the oversampler did not take, so the case reports
    // an error instead of timing a different kernel.
    if (oversampler->getKernel() != kernel)
    {
        state.SkipWithError ("this processor lacks the kernel");
        return;
    }

    juce::AudioBuffer<float> host (2, blockSize);
    // Seeded, so every run feeds the same noise in the range -0.5 to 0.5.
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            host.setSample (ch, n, random.nextFloat() - 0.5f);

    const juce::dsp::AudioBlock<float> block (host);

    for (auto _ : state)
    {
        oversampler->upsample (block, exponent);
        oversampler->downsample (block, exponent);
        benchmark::ClobberMemory();
    }

    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (blockSize),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (oversamplerRoundTrip)->ArgNames ({ "exponent", "kernel" })->ArgsProduct ({ { 1, 2 }, { 0, 1 } });
