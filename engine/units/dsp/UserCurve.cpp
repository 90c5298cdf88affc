#include "UserCurve.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
float evaluateUserCurve (const UserCurveView& view, float x) noexcept
{
    if (view.points == nullptr || view.points->isEmpty())
        return 0.0f;

    const auto* points = view.points->begin();
    const int numPoints = view.points->size();

    if (numPoints == 1)
        return points[0].y;

    if (view.invert)
        x = 1.0f - x;

    x = x >= 0.0f ? std::min (x, 1.0f) : 0.0f;

    // The first point whose x lies above x, or the last point. A well-formed list starts at x = 0,
    // so the walk always passes the first point; starting past it keeps a malformed list in bounds.
    int end = 1;
    while (end < numPoints - 1 && x >= points[end].x)
        ++end;

    const auto& p0 = points[end - 1];
    const auto& p1 = points[end];
    const float width = p1.x - p0.x;

    if (! (width > 0.0f))
        return p1.y;

    const float t = (x - p0.x) / width;
    const float e = 1.0f / (1.0f - 0.99f * std::abs (p0.curve));
    const float f = p0.curve >= 0.0f ? std::pow (t, e) : 1.0f - std::pow (1.0f - t, e);
    return p0.y + (p1.y - p0.y) * f;
}
} // namespace tarvex
