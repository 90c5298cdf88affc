#pragma once

#include "RelaxedAtomic.h"

namespace tarvex
{
// The reader-side copy of a document value. Only the commit passes write it; runtime code reads it
// without locks, possibly from another thread than the pass that wrote it.
template <typename T>
using CommittedValue = RelaxedAtomic<T>;
} // namespace tarvex
