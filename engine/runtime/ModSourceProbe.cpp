/*
 * Sizes the zeroed buffer to capacity; a negative capacity gives an empty buffer.
 */
#include "ModSourceProbe.h"

#include <algorithm>

namespace tarvex
{
ModSourceProbe::ModSourceProbe (const DataModelUnitBase& unit, int capacity)
    : source (unit),
      values ((size_t) std::max (capacity, 0), 0.0f)
{
}
} // namespace tarvex
