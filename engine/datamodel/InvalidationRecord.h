#pragma once

#include <cstdint>
#include <vector>

namespace tarvex
{
class DataModelBase;

// One recorded change. The node pointers may be gone by the time a listener looks at them: check
// them with DataModelCache::isAlive against the serials first.
struct InvalidationEntry
{
    int channel = 0;
    DataModelBase* node = nullptr; // the node that records
    std::uint64_t nodeSerial = 0;
    DataModelBase* child = nullptr; // the node that changed
    std::uint64_t childSerial = 0;
    int code = 0;
};

// What changed during one outermost change scope, delivered to the invalidation listeners.
struct InvalidationRecord
{
    std::vector<int> scopeKinds; // each kind once, in order of first closing
    std::vector<int> channels;   // each channel once, in order of its first entry
    std::vector<InvalidationEntry> entries;

    bool hasChannel (int channel) const noexcept;
    bool hasScopeKind (int kind) const noexcept;
    bool isEmpty() const noexcept { return scopeKinds.empty() && channels.empty() && entries.empty(); }

    // Empties the lists but keeps their storage.
    void clear() noexcept;
};
} // namespace tarvex
