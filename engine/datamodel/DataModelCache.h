#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdint>

namespace tarvex
{
class DataModelBase;

// The registry of live document nodes. Invalidation records hold plain node pointers; a holder
// checks such a pointer against the serial it recorded, and serials are never reused, so a new
// node at a freed address is never mistaken for the old one.
class DataModelCache : public juce::DeletedAtShutdown
{
public:
    DataModelCache() = default;
    ~DataModelCache() override;

    // Registers a new node and returns its serial.
    std::uint64_t registerNode (DataModelBase* node);

    // Removes a node and, when it was registered, its subtree.
    void unregister (DataModelBase* node, bool takeLock);

    bool isAlive (const DataModelBase* node, std::uint64_t serial) const;

    JUCE_DECLARE_SINGLETON (DataModelCache, false)

private:
    void unregisterUnlocked (DataModelBase* node);

    juce::HashMap<const void*, std::uint64_t> nodes;
    std::uint64_t nextSerial = 0;
    mutable juce::ReadWriteLock lock;

    JUCE_DECLARE_NON_COPYABLE (DataModelCache)
};
} // namespace tarvex
