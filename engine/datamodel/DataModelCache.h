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

    // Node addresses are aligned, so their low bits carry nothing: the framework's hash of a
    // pointer, its value modulo the slot count, leaves most slots empty once that count is even.
    struct AddressHash
    {
        int generateHash (const void* key, int upperLimit) const noexcept
        {
            auto bits = (std::uint64_t) (juce::pointer_sized_uint) key;
            bits ^= bits >> 33;
            bits *= 0xff51afd7ed558ccdULL;
            bits ^= bits >> 33;
            return (int) (bits % (std::uint64_t) upperLimit);
        }
    };

    juce::HashMap<const void*, std::uint64_t, AddressHash> nodes;
    std::uint64_t nextSerial = 0;
    mutable juce::ReadWriteLock lock;

    JUCE_DECLARE_NON_COPYABLE (DataModelCache)
};
} // namespace tarvex
