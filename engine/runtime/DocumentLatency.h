#pragma once

#include <optional>

namespace tarvex
{
class TarvexDataModel;

// The latency, in whole host-rate samples, with which a document would play at a host rate: what
// a build of it would report, found without building it. The stages of a build that decide it run
// here, on the calling thread: the document's changes committed, its units collected and
// registered at the engine rate its oversampling gives, the grid compiled and its latency
// measured and compensated as the document asks. They write the units' build fields, so the
// document must be one that no runtime builds meanwhile (a runtime never prepared builds
// nothing). Nothing below the lowest rate a graph is built at, for a document whose graph cannot
// be compiled, nor while its changes cannot be committed (its retire list full).
std::optional<int> measureDocumentLatency (TarvexDataModel& document, double sampleRate);
} // namespace tarvex
