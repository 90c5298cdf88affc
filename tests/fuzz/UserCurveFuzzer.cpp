// Any bytes as a stored user curve ("curvedata"): the parser keeps a curve whose x rises from 0 to 1
// with values and bends in range, or falls back to the default, and the curve then reads finite
// and within 0..1 everywhere, backwards as well.

#include "datamodel/UserCurveData.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static tarvex::UserCurveData curve;

    const juce::MemoryBlock blob (data, size);
    curve.parse (&blob);

    const auto& points = curve.points;
    if (points.size() < 2 || points.getFirst().x != 0.0f || points.getLast().x != 1.0f || points.getLast().curve != 0.0f)
        std::abort();

    for (int i = 0; i < points.size(); ++i)
    {
        const auto& p = points.getReference (i);
        if (! (p.y >= 0.0f && p.y <= 1.0f && p.curve >= -1.0f && p.curve <= 1.0f)
            || (i > 0 && p.x < points.getReference (i - 1).x))
            std::abort();
    }

    // What a stored curve holds comes back unchanged.
    tarvex::UserCurveData reread;
    const auto stored = curve.serialise();
    reread.parse (&stored);
    if (! (reread == curve))
        std::abort();

    for (const bool invert : { false, true })
    {
        const tarvex::UserCurveView view { &points, invert };
        for (const float x : { -1.0f, 0.0f, 1e-30f, 0.25f, 0.5f, 0.999999f, 1.0f, 2.0f, NAN, INFINITY })
        {
            const float y = tarvex::evaluateUserCurve (view, x);
            // Interpolation may round one step past an end value.
            if (! (y >= -1e-6f && y <= 1.0f + 1e-6f))
                std::abort();
        }
    }
    return 0;
}
