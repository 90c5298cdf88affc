#pragma once

#include <array>

namespace tarvex
{
// Two chains of second-order allpass sections whose outputs stay 90 degrees apart over the audio
// band: an analytic-signal pair for ripple-free peak detection and single-sideband shifting. It
// runs in double precision because its coefficients lie close to 1.
class HilbertTransformer
{
public:
    // outA and outB are the in-phase and the quadrature output; outA is chain A one sample late,
    // which lines the two chains up.
    void processSample (float input, float& outA, float& outB) noexcept
    {
        outA = delayedA;

        double a = input;
        for (auto& section : chainA)
            a = section.process (a);

        delayedA = static_cast<float> (a);

        double b = input;
        for (auto& section : chainB)
            b = section.process (b);

        outB = static_cast<float> (b);
    }

    void reset() noexcept
    {
        delayedA = 0.0f;

        for (auto* chain : { &chainA, &chainB })
            for (auto& section : *chain)
                section.x1 = section.x2 = section.y1 = section.y2 = 0.0;
    }

private:
    struct AllpassSection
    {
        double a;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        double process (double x) noexcept
        {
            const double y = a * (x + y2) - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    float delayedA = 0.0f;

    std::array<AllpassSection, 4> chainA { { { 0.47940086558884 },
                                             { 0.8762184935393101 },
                                             { 0.9765975895081993 },
                                             { 0.9974992559355491 } } };

    std::array<AllpassSection, 4> chainB { { { 0.16175849836770106 },
                                             { 0.7330289323414905 },
                                             { 0.9453497003291133 },
                                             { 0.9905991566845292 } } };
};
} // namespace tarvex
