/*
 * Membership tests scan the small lists, which hold each value once, and clear empties all three
 * lists so the same record can be refilled for the next scope.
 */
#include "InvalidationRecord.h"

#include <algorithm>

namespace tarvex
{
bool InvalidationRecord::hasChannel (int channel) const noexcept
{
    return std::find (channels.begin(), channels.end(), channel) != channels.end();
}

bool InvalidationRecord::hasScopeKind (int kind) const noexcept
{
    return std::find (scopeKinds.begin(), scopeKinds.end(), kind) != scopeKinds.end();
}

void InvalidationRecord::clear() noexcept
{
    scopeKinds.clear();
    channels.clear();
    entries.clear();
}
} // namespace tarvex
