/*
 * Tests evaluateUserCurve on point lists built by the local curve helper, where each point is
 * three floats and the third sets the bend of the segment that starts at that point. The default
 * two-point line reads back as the identity, clamped to 0..1, with NaN reading 0 and no heap
 * allocation. Other tests cover a missing or empty list reading 0, exact values at inner points,
 * vertical steps, and a view flag that reads the curve at 1 − x. Malformed lists must still return
 * without leaving the list.
 */
#include "units/dsp/UserCurve.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvex::test
{
namespace
{
    // Points are added in the order written, which the step test needs so that 0.2 comes before
    // 0.8 at the same x.
    UserCurvePoints curve (std::initializer_list<UserCurvePoint> points)
    {
        UserCurvePoints list;
        for (const auto& p : points)
            list.add (p);
        return list;
    }

    // Two zero-bend points from (0,0) to (1,1) give the straight line that the first test expects
    // to read back unchanged.
    const UserCurvePoints defaultCurve = curve ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
} // namespace

TEST (UserCurve, DefaultCurveIsTheIdentityClampedToTheUnitRange)
{
    const UserCurveView view { &defaultCurve, false };

    // The counter covers every evaluation below, including the clamping and NaN cases, so none of
    // them may allocate.
    quorvane::test::AllocationCounter counter;
    // 1/32 is exact in binary, so x lands on 1.0 exactly and the loop checks 33 points including
    // both ends.
    for (float x = 0.0f; x <= 1.0f; x += 0.03125f)
        EXPECT_FLOAT_EQ (evaluateUserCurve (view, x), x);

    EXPECT_EQ (evaluateUserCurve (view, -0.5f), 0.0f);
    EXPECT_EQ (evaluateUserCurve (view, 1.5f), 1.0f);
    EXPECT_EQ (evaluateUserCurve (view, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (counter.allocations(), 0);
}

TEST (UserCurve, NoCurveReadsAsZero)
{
    // A default view, which points at no list, and a list with no points both read 0.
    EXPECT_EQ (evaluateUserCurve (UserCurveView {}, 0.5f), 0.0f);
    const UserCurvePoints empty;
    EXPECT_EQ (evaluateUserCurve (UserCurveView { &empty, false }, 0.5f), 0.0f);
}

TEST (UserCurve, FullBendGivesAHundredthPower)
{
    const auto bentDown = curve ({ { 0.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 0.0f } });
    const auto bentUp = curve ({ { 0.0f, 0.0f, -1.0f }, { 1.0f, 1.0f, 0.0f } });

    // A bend of 1 gives the exponent 1/(1 − 0.99) = 100, so 0.5 reads 0.5^100 ≈ 7.9e-31; the
    // opposite bend reads exactly 1.0f at 0.5.
    const float e = 1.0f / (1.0f - 0.99f);
    EXPECT_FLOAT_EQ (evaluateUserCurve ({ &bentDown, false }, 0.5f), std::pow (0.5f, e));
    EXPECT_NEAR (evaluateUserCurve ({ &bentDown, false }, 0.5f), std::pow (0.5, 100.0), 1.0e-32);
    EXPECT_EQ (evaluateUserCurve ({ &bentUp, false }, 0.5f), 1.0f);
    EXPECT_EQ (evaluateUserCurve ({ &bentDown, false }, 1.0f), 1.0f);
}

TEST (UserCurve, VerticalStepSwitchesSegmentsAtItsPosition)
{
    // Two points share x 0.5. Below it the segment (0,0)–(0.5,0.2) applies, so 0.25 gives 0.1. At
    // 0.5 itself the later point wins with 0.8, and 0.75 lies halfway along 0.8→1.0, giving 0.9.
    const auto step = curve ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.2f, 0.0f }, { 0.5f, 0.8f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    const UserCurveView view { &step, false };

    EXPECT_NEAR (evaluateUserCurve (view, std::nextafter (0.5f, 0.0f)), 0.2f, 1.0e-6f);
    EXPECT_FLOAT_EQ (evaluateUserCurve (view, 0.25f), 0.1f);
    EXPECT_EQ (evaluateUserCurve (view, 0.5f), 0.8f);
    EXPECT_FLOAT_EQ (evaluateUserCurve (view, 0.75f), 0.9f);
}

TEST (UserCurve, InnerPointsAreHitExactlyAndInvertReadsBackwards)
{
    // The first two segments are bent, yet each point's own x must return its y exactly.
    const auto shape = curve ({ { 0.0f, 0.1f, 0.5f }, { 0.3f, 0.9f, -0.5f }, { 0.6f, 0.4f, 0.0f }, { 1.0f, 0.7f, 0.0f } });

    EXPECT_EQ (evaluateUserCurve ({ &shape, false }, 0.3f), 0.9f);
    EXPECT_EQ (evaluateUserCurve ({ &shape, false }, 0.6f), 0.4f);
    EXPECT_EQ (evaluateUserCurve ({ &shape, false }, 1.0f), 0.7f);
    EXPECT_EQ (evaluateUserCurve ({ &shape, false }, 0.0f), 0.1f);

    // Inversion reads the same curve mirrored, including at both ends.
    for (const float x : { 0.0f, 0.15f, 0.45f, 0.8f, 1.0f })
        EXPECT_EQ (evaluateUserCurve ({ &shape, true }, x), evaluateUserCurve ({ &shape, false }, 1.0f - x));
}

TEST (UserCurve, MalformedListsStayInBounds)
{
    // Outside what the document lets through, but evaluation must not read outside the list.
    const auto single = curve ({ { 0.3f, 0.6f, 0.0f } });
    // With one point, an x beyond it returns that point's y.
    EXPECT_EQ (evaluateUserCurve ({ &single, false }, 0.9f), 0.6f);

    // Nothing covers x below the first point here, so only a finite result is required.
    const auto lateStart = curve ({ { 0.4f, 0.2f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    EXPECT_TRUE (std::isfinite (evaluateUserCurve ({ &lateStart, false }, 0.1f)));
}
} // namespace tarvex::test
