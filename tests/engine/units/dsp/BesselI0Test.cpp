/*
 * Checks besselI0 against std::cyl_bessel_i: exactly 1 at zero, and elsewhere within a relative
 * 2e-7, with negative inputs compared by their magnitude.
 */
#include "units/dsp/BesselI0.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
TEST (BesselI0, MatchesTheLibraryFunctionToSevenDigits)
{
    EXPECT_EQ (besselI0 (0.0), 1.0);

    for (const double x : { 0.25, 1.0, 2.5, 5.0, 9.6377, -3.0, 20.0 })
        EXPECT_NEAR (besselI0 (x) / std::cyl_bessel_i (0.0, std::abs (x)), 1.0, 2.0e-7) << x;
}
} // namespace tarvex::test
