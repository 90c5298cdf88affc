#include "Oversampler.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define TARVEX_OVERSAMPLER_SSE 1
#else
 #define TARVEX_OVERSAMPLER_SSE 0
#endif

namespace tarvex
{
namespace
{
    constexpr size_t floatsPer16Bytes = 4;

   #if TARVEX_OVERSAMPLER_SSE
    float horizontalSum (__m128 sums[4]) noexcept
    {
        const __m128 total = _mm_add_ps (_mm_add_ps (sums[0], sums[1]), _mm_add_ps (sums[2], sums[3]));
        const __m128 halves = _mm_add_ps (total, _mm_movehl_ps (total, total));         // (t0 + t2), (t1 + t3)
        return _mm_cvtss_f32 (_mm_add_ss (halves, _mm_shuffle_ps (halves, halves, 1))); // + each other
    }
   #endif

    // 64-tap dot products of one history with `count` tables (1 or 2), sharing the history loads.
    // Each is four 4-wide partial sums reduced in a fixed order, so that both load variants (and
    // the scalar fallback) produce identical results.
    template <bool aligned, int count>
    void dotProducts64 (const float* history, const float* const* tables, float* results) noexcept
    {
       #if TARVEX_OVERSAMPLER_SSE
        const auto load = [] (const float* p) noexcept { return aligned ? _mm_load_ps (p) : _mm_loadu_ps (p); };

        __m128 sums[count][4];
        for (auto& dot : sums)
            for (auto& lane : dot)
                lane = _mm_setzero_ps();

        for (int i = 0; i < Oversampler::numTaps; i += 16)
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                const __m128 h = load (history + i + 4 * lane);
                for (int d = 0; d < count; ++d)
                    sums[d][lane] = _mm_add_ps (sums[d][lane], _mm_mul_ps (h, load (tables[d] + i + 4 * lane)));
            }
        }

        for (int d = 0; d < count; ++d)
            results[d] = horizontalSum (sums[d]);
       #else
        for (int d = 0; d < count; ++d)
        {
            float sums[4][4] {};
            for (int i = 0; i < Oversampler::numTaps; i += 16)
                for (int lane = 0; lane < 4; ++lane)
                    for (int k = 0; k < 4; ++k)
                        sums[lane][k] += history[i + 4 * lane + k] * tables[d][i + 4 * lane + k];

            float total[4];
            for (int k = 0; k < 4; ++k)
                total[k] = (sums[0][k] + sums[1][k]) + (sums[2][k] + sums[3][k]);
            results[d] = (total[0] + total[2]) + (total[1] + total[3]);
        }
       #endif
    }

    // history[i] = history[i - by] for i = 63 .. by: the oldest samples drop out, and slots
    // 0 .. by - 1 are free for the newest. Whole 4-wide stores in place of a byte copy, so that the
    // dot product's loads right after read back exactly what was stored.
    template <bool aligned>
    void shiftHistory (float* history, int by) noexcept
    {
        int i = Oversampler::numTaps - 4;

       #if TARVEX_OVERSAMPLER_SSE
        for (; i >= by; i -= 4)
        {
            const __m128 moved = _mm_loadu_ps (history + i - by);
            if constexpr (aligned)
                _mm_store_ps (history + i, moved);
            else
                _mm_storeu_ps (history + i, moved);
        }
       #endif

        for (int j = i + 3; j >= by; --j)
            history[j] = history[j - by];
    }

    bool isAligned (const void* p) noexcept { return reinterpret_cast<std::uintptr_t> (p) % 16 == 0; }

    // Sizes storage for count floats starting at a 16-byte boundary and returns that start.
    float* alignedStart (std::vector<float>& storage, size_t count)
    {
        storage.assign (count + floatsPer16Bytes - 1, 0.0f);
        auto* start = storage.data();
        while (! isAligned (start))
            ++start;
        return start;
    }
} // namespace

Oversampler::Oversampler()
{
    for (int k = 0; k < numPhases; ++k)
        computeFilterPhase (upTable[static_cast<size_t> (k)].data(), k / 16.0, 1.0);

    for (int k = 1; k < numPhases; ++k)
        computeFilterPhase (downTable[static_cast<size_t> (k)].data(), 1.0, k / 16.0);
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
    channelCapacity = juce::jmax (0, numChannels);
    blockCapacity = juce::jmax (0, blockSize);
    maxExponent = juce::jlimit (0, largestExponent, newMaxExponent);

    const auto channels = static_cast<size_t> (channelCapacity);
    histories = alignedStart (historyStorage, channels * 2 * numTaps);

    // Channel strides are whole 16-byte groups, so every channel starts aligned.
    const auto oversampledLength = static_cast<size_t> (blockCapacity) << maxExponent;
    const auto stride = (oversampledLength + floatsPer16Bytes - 1) / floatsPer16Bytes * floatsPer16Bytes;
    float* first = alignedStart (blockStorage, channels * stride);

    blockChannels.resize (channels);
    for (size_t ch = 0; ch < channels; ++ch)
        blockChannels[ch] = first + ch * stride;

    oversampledBlock = {};
    setAlignedLoads (true, true);
}

bool Oversampler::storageIsAligned() const noexcept
{
    return isAligned (upTable.data()) && isAligned (downTable.data()) && isAligned (histories);
}

void Oversampler::setAlignedLoads (bool up, bool down) noexcept
{
    const bool aligned = storageIsAligned();
    upAligned = up && aligned;
    downAligned = down && aligned;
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

    if (upAligned)
        upsampleChannels<true> (input, exponent);
    else
        upsampleChannels<false> (input, exponent);

    oversampledBlock = juce::dsp::AudioBlock<float> (blockChannels.data(),
                                                     static_cast<size_t> (numChannels),
                                                     static_cast<size_t> (numSamples) << exponent);
    return oversampledBlock;
}

template <bool aligned>
void Oversampler::upsampleChannels (const juce::dsp::AudioBlock<const float>& input, int exponent) noexcept
{
    const int factor = 1 << exponent;
    const int phaseStep = numPhases / factor; // phase p = k / factor reads row p x 16
    const auto numSamples = input.getNumSamples();

    for (size_t ch = 0; ch < input.getNumChannels(); ++ch)
    {
        const float* in = input.getChannelPointer (ch);
        float* out = blockChannels[ch];
        float* history = upHistory (ch); // newest sample first

        for (size_t i = 0; i < numSamples; ++i)
        {
            shiftHistory<aligned> (history, 1);
            history[0] = in[i];

            for (int k = 0; k < factor; k += 2, out += 2)
            {
                const float* tables[] { upTable[static_cast<size_t> (k * phaseStep)].data(),
                                        upTable[static_cast<size_t> ((k + 1) * phaseStep)].data() };
                dotProducts64<aligned, 2> (history, tables, out);
            }
        }
    }
}

void Oversampler::downsample (const juce::dsp::AudioBlock<float>& output, int exponent) noexcept
{
    if (! canProcess (static_cast<int> (output.getNumChannels()), static_cast<int> (output.getNumSamples()), exponent))
    {
        jassertfalse;
        return;
    }

    if (downAligned)
        downsampleChannels<true> (output, exponent);
    else
        downsampleChannels<false> (output, exponent);
}

template <bool aligned>
void Oversampler::downsampleChannels (const juce::dsp::AudioBlock<float>& output, int exponent) noexcept
{
    const int factor = 1 << exponent;
    const float* taps = downTable[static_cast<size_t> (numPhases >> exponent)].data(); // cutoff at the host Nyquist
    const auto numSamples = output.getNumSamples();

    for (size_t ch = 0; ch < output.getNumChannels(); ++ch)
    {
        const float* in = blockChannels[ch];
        float* out = output.getChannelPointer (ch);
        float* history = downHistory (ch); // newest sample first

        for (size_t j = 0; j < numSamples; ++j)
        {
            shiftHistory<aligned> (history, factor);

            for (int k = 0; k < factor; ++k)
                history[factor - 1 - k] = *in++;

            dotProducts64<aligned, 1> (history, &taps, out + j);
        }
    }
}

void Oversampler::clearHistories() noexcept
{
    std::fill (historyStorage.begin(), historyStorage.end(), 0.0f);
}
} // namespace tarvex
