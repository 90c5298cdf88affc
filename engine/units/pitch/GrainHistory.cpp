/*
 * Sizes rings and two correlators once for both lengths, so prepare only selects between them and
 * clears.
 */
#include "GrainHistory.h"

#include <algorithm>

namespace tarvex
{
void GrainHistory::reserve (int shortLength, int longLength)
{
    reservedLengths = { shortLength, longLength };
    for (size_t i = 0; i < correlators.size(); ++i)
        correlators[i].prepare (ringGrains * reservedLengths[i], 2 * reservedLengths[i]);

    // The rings are sized for the longer length: with 512 and 2048 each holds 8 x 2048 = 16384
    // floats, and the short length uses only the first 4096.
    const auto capacity = (size_t) (ringGrains * std::max (shortLength, longLength));
    for (auto& ring : rings)
        ring.assign (capacity, 0.0f);
}

void GrainHistory::prepare (int newLength) noexcept
{
    const size_t which = newLength == reservedLengths[0] ? 0 : 1;
    grainLength = reservedLengths[which];
    correlator = &correlators[which];
    ringLength = ringGrains * grainLength;

    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);
}
} // namespace tarvex
