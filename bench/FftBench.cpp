#include "units/dsp/FftSetup.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Nanoseconds per transform, out of place from a fixed input with a caller-owned work array.
// Second argument: 0 forward, 1 inverse.
void runTransform (benchmark::State& state, tarvex::FftKind kind)
{
    const auto setup = tarvex::createFftSetup (static_cast<int> (state.range (0)), kind);
    if (setup == nullptr)
    {
        state.SkipWithError ("unsupported size");
        return;
    }

    const auto direction = state.range (1) == 0 ? tarvex::FftDirection::forward : tarvex::FftDirection::inverse;
    std::vector<float> input (static_cast<size_t> (setup->getWorkSize()));
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float> (i % 17) * 0.1f - 0.8f;
    std::vector<float> output (input.size()), work (input.size());

    for (auto _ : state)
    {
        tarvex::performFft (*setup, input.data(), output.data(), work.data(), direction);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
}

void BM_FftReal (benchmark::State& state) { runTransform (state, tarvex::FftKind::real); }
void BM_FftComplex (benchmark::State& state) { runTransform (state, tarvex::FftKind::complex); }
} // namespace

// 480 and 1920 (real) and 480 and 1536 (complex) exercise the radix-3 and radix-5 passes.
BENCHMARK (BM_FftReal)->ArgsProduct ({ { 1024, 2048, 4096, 480, 1920 }, { 0, 1 } });
BENCHMARK (BM_FftComplex)->ArgsProduct ({ { 1024, 2048, 4096, 480, 1536 }, { 0, 1 } });
