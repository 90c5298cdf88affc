#include "Oversampler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #define TARVEX_OVERSAMPLER_AVX 1
#else
 #define TARVEX_OVERSAMPLER_AVX 0
#endif

namespace tarvex
{
namespace
{
    // Sixteen floats: one partial sum per tap index modulo 16. The compiler maps the arithmetic
    // onto whatever registers the kernel's instruction set has, in the same order.
    using Floats16 = float __attribute__ ((vector_size (64)));
    using Floats4 = float __attribute__ ((vector_size (16)));

    constexpr int newestTaps = Oversampler::numTaps - 1;
    constexpr size_t floatsPerCacheLine = 16;

    // Sixteen floats at any float boundary, read through the float storage they lie in.
    using UnalignedFloats16 = float __attribute__ ((vector_size (64), aligned (4), may_alias));

    [[gnu::always_inline]] inline const UnalignedFloats16& floats16At (const float* p) noexcept
    {
        return *reinterpret_cast<const UnalignedFloats16*> (p);
    }

    // Lane l sums the products of the newest-first taps i with i % 16 == 15 - l. The reduction is
    // the one of partial sums s[i % 16]: per residue r of 4, (s[r] + s[r + 4]) + (s[r + 8] + s[r + 12]),
    // then (r0 + r2) + (r1 + r3); the lanes come in reverse, and the additions commute exactly.
    [[gnu::always_inline]] inline float reduce (const Floats16& sums) noexcept
    {
        const Floats4 q0 = __builtin_shufflevector (sums, sums, 0, 1, 2, 3);
        const Floats4 q1 = __builtin_shufflevector (sums, sums, 4, 5, 6, 7);
        const Floats4 q2 = __builtin_shufflevector (sums, sums, 8, 9, 10, 11);
        const Floats4 q3 = __builtin_shufflevector (sums, sums, 12, 13, 14, 15);
        const Floats4 total = (q3 + q2) + (q1 + q0);
        return (total[0] + total[2]) + (total[1] + total[3]);
    }

    // The 64-tap dot products of one run of inputs (oldest first) with `count` reversed tables,
    // sharing the input loads. The newest sixteen inputs are taken first, so each partial sum
    // takes its products in the order of the newest-first taps.
    template <int count>
    [[gnu::always_inline]] inline void dotProducts (const float* oldestFirst, const float* const* reversedTables, float* results) noexcept
    {
        Floats16 sums[count] {};

        for (int offset = Oversampler::numTaps - 16; offset >= 0; offset -= 16)
        {
            const Floats16 inputs = floats16At (oldestFirst + offset);
            for (int d = 0; d < count; ++d)
                sums[d] += inputs * floats16At (reversedTables[d] + offset);
        }

        for (int d = 0; d < count; ++d)
            results[d] = reduce (sums[d]);
    }

    struct UpsampleJob
    {
        const float* input;
        float* line; // newestTaps previous inputs, then room for the block
        float* output;
        size_t numSamples;
        int factor;
        const float* const* phases; // reversed table of each output phase, factor of them
    };

    // Each input sample gives factor outputs, two phases per pass over its 64 inputs.
    [[gnu::always_inline]] inline void upsampleChannel (const UpsampleJob& job) noexcept
    {
        std::copy (job.input, job.input + job.numSamples, job.line + newestTaps);
        float* out = job.output;

        for (size_t i = 0; i < job.numSamples; ++i)
            for (int k = 0; k < job.factor; k += 2, out += 2)
                dotProducts<2> (job.line + i, job.phases + k, out);

        std::memmove (job.line, job.line + job.numSamples, newestTaps * sizeof (float));
    }

    struct DownsampleJob
    {
        float* oversampled; // preceded by the numTaps samples of the previous block
        float* output;
        size_t numSamples;
        int factor;
        const float* reversedTable;
    };

    [[gnu::always_inline]] inline void downsampleChannel (const DownsampleJob& job) noexcept
    {
        const auto factor = static_cast<size_t> (job.factor);
        const float* oldest = job.oversampled - Oversampler::numTaps;

        for (size_t j = 0; j < job.numSamples; ++j)
            dotProducts<1> (oldest + (j + 1) * factor, &job.reversedTable, job.output + j);

        // The block's last numTaps samples become the next block's history (overlapping when the
        // block is shorter).
        float* history = job.oversampled - Oversampler::numTaps;
        std::memmove (history, history + job.numSamples * factor, Oversampler::numTaps * sizeof (float));
    }

    void upsampleBaseline (const UpsampleJob& job) noexcept { upsampleChannel (job); }
    void downsampleBaseline (const DownsampleJob& job) noexcept { downsampleChannel (job); }

   #if TARVEX_OVERSAMPLER_AVX
    [[gnu::target ("avx")]] void upsampleAvx (const UpsampleJob& job) noexcept { upsampleChannel (job); }
    [[gnu::target ("avx")]] void downsampleAvx (const DownsampleJob& job) noexcept { downsampleChannel (job); }
   #endif

    struct Kernels
    {
        void (*upsample) (const UpsampleJob&) noexcept;
        void (*downsample) (const DownsampleJob&) noexcept;
    };

    const Kernels& kernelsFor ([[maybe_unused]] Oversampler::Kernel kernel) noexcept
    {
        static constexpr Kernels baseline { &upsampleBaseline, &downsampleBaseline };
       #if TARVEX_OVERSAMPLER_AVX
        static constexpr Kernels avx { &upsampleAvx, &downsampleAvx };
        if (kernel == Oversampler::Kernel::avx)
            return avx;
       #endif
        return baseline;
    }

    // Sizes storage for count floats starting on a cache line and returns that start.
    float* alignedStart (std::vector<float>& storage, size_t count)
    {
        storage.assign (count + floatsPerCacheLine - 1, 0.0f);
        auto* start = storage.data();
        while (reinterpret_cast<std::uintptr_t> (start) % (floatsPerCacheLine * sizeof (float)) != 0)
            ++start;
        return start;
    }

    void reverseTables (const std::array<std::array<float, Oversampler::numTaps>, Oversampler::numPhases>& tables,
                        std::array<std::array<float, Oversampler::numTaps>, Oversampler::numPhases>& reversed)
    {
        for (size_t k = 0; k < tables.size(); ++k)
            std::reverse_copy (tables[k].begin(), tables[k].end(), reversed[k].begin());
    }
} // namespace

Oversampler::Kernel Oversampler::getFastestKernel() noexcept
{
   #if TARVEX_OVERSAMPLER_AVX
    // Asked once per process; the feature table is filled first in case this runs before the
    // runtime library's own constructor has.
    static const Kernel fastest = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") ? Kernel::avx : Kernel::baseline;
    }();
    return fastest;
   #else
    return Kernel::baseline;
   #endif
}

void Oversampler::setKernel (Kernel newKernel) noexcept
{
    kernel = newKernel == Kernel::avx && getFastestKernel() == Kernel::avx ? Kernel::avx : Kernel::baseline;
}

Oversampler::Oversampler()
{
    for (int k = 0; k < numPhases; ++k)
        computeFilterPhase (upTable[static_cast<size_t> (k)].data(), k / 16.0, 1.0);

    for (int k = 1; k < numPhases; ++k)
        computeFilterPhase (downTable[static_cast<size_t> (k)].data(), 1.0, k / 16.0);

    reverseTables (upTable, upReversed);
    reverseTables (downTable, downReversed);
}

void Oversampler::computeFilterPhase (float* taps, double offset, double cutoff)
{
    float sum = 0.0f;

    for (int i = 0; i < numTaps; ++i)
    {
        const double t = i + offset - 32.0;
        const double x = juce::MathConstants<double>::pi * t * cutoff;
        const double sinc = t == 0.0 ? 1.0 : std::sin (x) / x;
        const double window = t * 0.03125 >= 1.0 ? 0.0
                                                 : std::cosh (windowBeta * std::sqrt (1.0 - t * t / 1024.0)) * inverseCoshBeta;
        taps[i] = static_cast<float> (sinc * window);
        sum += taps[i];
    }

    const float scale = 1.0f / sum;
    for (int i = 0; i < numTaps; ++i)
        taps[i] *= scale;
}

void Oversampler::prepare (int numChannels, int blockSize, int newMaxExponent)
{
    jassert (numChannels > 0 && blockSize > 0 && newMaxExponent >= 1 && newMaxExponent <= largestExponent);
    const int newChannelCapacity = juce::jmax (0, numChannels);
    const int newBlockCapacity = juce::jmax (0, blockSize);
    const int newExponent = juce::jlimit (0, largestExponent, newMaxExponent);

    // Everything is allocated before anything changes: should an allocation fail (it throws), the
    // capacities still describe the arrays there are.
    const auto channels = static_cast<size_t> (newChannelCapacity);
    const auto newUpLineLength = static_cast<size_t> (newestTaps + newBlockCapacity);
    std::vector<float> newUpLines (channels * newUpLineLength, 0.0f);

    // Each channel: its history, then its block, in whole cache lines, so every block starts on one.
    const auto oversampledLength = static_cast<size_t> (newBlockCapacity) << newExponent;
    const auto blockLength = (oversampledLength + floatsPerCacheLine - 1) / floatsPerCacheLine * floatsPerCacheLine;
    const auto stride = static_cast<size_t> (numTaps) + blockLength;
    std::vector<float> newBlockStorage;
    float* first = alignedStart (newBlockStorage, channels * stride);
    std::vector<float*> newBlockChannels (channels);
    for (size_t ch = 0; ch < channels; ++ch)
        newBlockChannels[ch] = first + ch * stride + numTaps;

    channelCapacity = newChannelCapacity;
    blockCapacity = newBlockCapacity;
    maxExponent = newExponent;
    upLineLength = newUpLineLength;
    upLines = std::move (newUpLines);
    blockStorage = std::move (newBlockStorage); // a moved vector keeps its elements where they are
    blockChannels = std::move (newBlockChannels);
    oversampledBlock = {};
}

bool Oversampler::canProcess (int numChannels, int numSamples, int exponent) const noexcept
{
    return numChannels <= channelCapacity && numSamples <= blockCapacity
        && exponent >= 1 && exponent <= maxExponent;
}

juce::dsp::AudioBlock<float> Oversampler::upsample (const juce::dsp::AudioBlock<const float>& input, int exponent) noexcept
{
    const auto numChannels = static_cast<int> (input.getNumChannels());
    const auto numSamples = static_cast<int> (input.getNumSamples());

    if (! canProcess (numChannels, numSamples, exponent))
    {
        jassertfalse;
        return {};
    }

    // Output phase k interpolates at k / factor of a host sample: table row k x 16 / factor.
    const int factor = 1 << exponent;
    std::array<const float*, numPhases> phases {};
    for (int k = 0; k < factor; ++k)
        phases[static_cast<size_t> (k)] = upReversed[static_cast<size_t> (k * (numPhases / factor))].data();

    const auto run = kernelsFor (kernel).upsample;

    for (size_t ch = 0; ch < static_cast<size_t> (numChannels); ++ch)
        run ({ input.getChannelPointer (ch), upLine (ch), blockChannels[ch], input.getNumSamples(), factor, phases.data() });

    oversampledBlock = juce::dsp::AudioBlock<float> (blockChannels.data(),
                                                     static_cast<size_t> (numChannels),
                                                     static_cast<size_t> (numSamples) << exponent);
    return oversampledBlock;
}

void Oversampler::downsample (const juce::dsp::AudioBlock<float>& output, int exponent) noexcept
{
    if (! canProcess (static_cast<int> (output.getNumChannels()), static_cast<int> (output.getNumSamples()), exponent))
    {
        jassertfalse;
        return;
    }

    // The cutoff at the host Nyquist frequency: row 16 / factor.
    const float* table = downReversed[static_cast<size_t> (numPhases >> exponent)].data();
    const auto run = kernelsFor (kernel).downsample;

    for (size_t ch = 0; ch < output.getNumChannels(); ++ch)
        run ({ blockChannels[ch], output.getChannelPointer (ch), output.getNumSamples(), 1 << exponent, table });
}

void Oversampler::clearHistories() noexcept
{
    for (size_t ch = 0; ch < blockChannels.size(); ++ch)
    {
        std::fill_n (upLine (ch), newestTaps, 0.0f);
        std::fill_n (blockChannels[ch] - numTaps, numTaps, 0.0f);
    }
}
} // namespace tarvex
