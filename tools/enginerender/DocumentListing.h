#pragma once

#include <ostream>

namespace tarvex
{
class TarvexDataModel;
}

namespace quorvane::enginerender
{
// What a loaded document holds, for a user trying it: the grid (place, type, name, uuid, on/off,
// wired ports), each unit's values (key, value, text, range) and modulation sources, the
// assignments, and every element whose type has no runtime class (such elements load without a
// unit, so nothing plays them).
void listDocument (tarvex::TarvexDataModel& document, std::ostream& out);
} // namespace quorvane::enginerender
