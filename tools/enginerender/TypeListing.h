#pragma once

#include <ostream>

namespace quorvane::enginerender
{
// Every device and modulation-source type the engine registers, read from its registries: id,
// name (as documents and the editor show it), family folder, document class and runtime class, so
// a type met by its name in a document leads to its code.
void listTypes (std::ostream& out);
} // namespace quorvane::enginerender
