#include "BesselI0.h"

namespace tarvex
{
double besselI0 (double x) noexcept
{
    // term k = ((x/2)^k / k!)^2, each from the one before.
    const double xSquared = x * x;
    double sum = 1.0;
    double term = 1.0;

    for (int k = 1;; ++k)
    {
        const double twoK = 2.0 * k;
        term *= xSquared / (twoK * twoK);

        if (! (term > 1.0e-7 * sum))
            return sum;

        sum += term;
    }
}
} // namespace tarvex
