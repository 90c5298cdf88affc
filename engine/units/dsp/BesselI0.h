#pragma once

namespace tarvex
{
// The zeroth-order modified Bessel function of the first kind, by its power series, summed until
// the next term adds less than 1e-7 of the sum. Used to design windowed-sinc tables.
double besselI0 (double x) noexcept;
} // namespace tarvex
