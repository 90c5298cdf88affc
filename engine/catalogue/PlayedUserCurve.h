#pragma once

#include "datamodel/DataModelUserCurve.h"

#include <initializer_list>
#include <memory>

namespace tarvex
{
// The drawn curve of a source that plays it (Curve, LFO, Mapping): grids 2 x 2, the play position
// shown, and a default shape from firstY at x 0 through the inner points to lastY at x 1, all
// straight segments.
std::unique_ptr<DataModelUserCurve> makePlayedUserCurve (float firstY, std::initializer_list<UserCurvePoint> innerPoints,
                                                         float lastY);
} // namespace tarvex
