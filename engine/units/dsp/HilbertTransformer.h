#pragma once

#include <array>

#if defined(__SSE2__)
 #include <emmintrin.h>
 #define TARVEX_HILBERT_SSE2 1
#else
 #define TARVEX_HILBERT_SSE2 0
#endif

namespace tarvex
{
// Two chains of second-order allpass sections whose outputs stay 90 degrees apart over the audio
// band: an analytic-signal pair for ripple-free peak detection and single-sideband shifting. It
// runs in double precision because its coefficients lie close to 1.
//
// Each section computes y = a (x + y[n-2]) - x[n-2]. A section's input is the previous section's
// output, so one history per stage (the input, then each section's output) serves both; and since
// only the values two samples back are read, the stages keep two alternating slots, each
// overwritten with the current value once read, instead of shifting their delay lines. The two
// chains run side by side as lanes of one double pair: every lane does the same IEEE operations
// in the same order as a plain scalar chain, so the result does not depend on the path taken.
class HilbertTransformer
{
public:
    // outA and outB are the in-phase and the quadrature output; outA is chain A one sample late,
    // which lines the two chains up.
    void processSample (float input, float& outA, float& outB) noexcept
    {
        outA = delayedA;

        auto& twoBack = history[(size_t) phase];
        phase ^= 1;

#if TARVEX_HILBERT_SSE2
        __m128d x = _mm_set1_pd (static_cast<double> (input));
        __m128d x2 = _mm_load_pd (twoBack[0].data());
        _mm_store_pd (twoBack[0].data(), x);

        for (size_t k = 0; k < numSections; ++k)
        {
            const __m128d y2 = _mm_load_pd (twoBack[k + 1].data());
            const __m128d y = _mm_sub_pd (_mm_mul_pd (_mm_load_pd (coefficients[k].data()), _mm_add_pd (x, y2)), x2);
            _mm_store_pd (twoBack[k + 1].data(), y);
            x = y;
            x2 = y2;
        }

        alignas (16) std::array<double, 2> out;
        _mm_store_pd (out.data(), x);
#else
        Pair x { static_cast<double> (input), static_cast<double> (input) };
        Pair x2 = twoBack[0];
        twoBack[0] = x;

        for (size_t k = 0; k < numSections; ++k)
        {
            const Pair y2 = twoBack[k + 1];
            const Pair y { coefficients[k][0] * (x[0] + y2[0]) - x2[0], coefficients[k][1] * (x[1] + y2[1]) - x2[1] };
            twoBack[k + 1] = y;
            x = y;
            x2 = y2;
        }

        const Pair out = x;
#endif

        delayedA = static_cast<float> (out[0]);
        outB = static_cast<float> (out[1]);
    }

    void reset() noexcept
    {
        delayedA = 0.0f;
        phase = 0;

        for (auto& slot : history)
            for (auto& stage : slot)
                stage = {};
    }

private:
    static constexpr size_t numSections = 4;

    // Lane 0 is chain A, lane 1 chain B.
    using Pair = std::array<double, 2>;

    alignas (16) static constexpr std::array<Pair, numSections> coefficients { { { 0.47940086558884, 0.16175849836770106 },
                                                                                 { 0.8762184935393101, 0.7330289323414905 },
                                                                                 { 0.9765975895081993, 0.9453497003291133 },
                                                                                 { 0.9974992559355491, 0.9905991566845292 } } };

    // history[phase][stage]: the stage's value two samples ago, then its current one.
    alignas (16) std::array<std::array<Pair, numSections + 1>, 2> history {};
    int phase = 0;
    float delayedA = 0.0f;
};
} // namespace tarvex

#undef TARVEX_HILBERT_SSE2
