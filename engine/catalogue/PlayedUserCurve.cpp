/*
 * Builds a user curve with a 2 x 2 grid that shows its play position. Its default shape starts
 * from the stock point list, pins the first and last y values, and inserts each inner point in x
 * order.
 */
#include "PlayedUserCurve.h"

namespace tarvex
{
std::unique_ptr<DataModelUserCurve> makePlayedUserCurve (float firstY, std::initializer_list<UserCurvePoint> innerPoints,
                                                         float lastY)
{
    auto curve = std::make_unique<DataModelUserCurve> ("usrcurve", -1, -1, -1);
    curve->showsPlayPosition = true;
    curve->getGridResX().setValue (2.0f);
    curve->getGridResY().setValue (2.0f);

    UserCurveData shape; // (0, 0) to (1, 1), room for the editor's points reserved
    shape.points.getReference (0).y = firstY;
    // Uses movePoint for the last point but writes y directly for the first, so the first point
    // keeps x at 0.
    shape.movePoint (shape.points.size() - 1, 1.0f, lastY);

    for (const auto& point : innerPoints)
    {
        int index = 0;
        // Finds the first point whose x is not below the new x and inserts before it. For example,
        // x 0.5 between (0, firstY) and (1, lastY) lands at index 1. Points given in any order
        // therefore end sorted, and a tie goes before the existing point.
        while (index < shape.points.size() && shape.points.getReference (index).x < point.x)
            ++index;

        shape.points.insert (index, point);
    }

    curve->setPoints (shape);
    return curve;
}
} // namespace tarvex
