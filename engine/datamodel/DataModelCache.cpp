/*
 * Hands out a serial to each registered node under the write lock and checks node and serial pairs
 * under the read lock. Unregistering a node also removes its registered children, recursively.
 */
#include "DataModelCache.h"

#include "DataModelBase.h"

namespace tarvex
{
JUCE_IMPLEMENT_SINGLETON (DataModelCache)

DataModelCache::~DataModelCache()
{
    clearSingletonInstance();
}

std::uint64_t DataModelCache::registerNode (DataModelBase* node)
{
    const juce::ScopedWriteLock sl (lock);
    // Serials start at 0 and only grow, so the first node gets 0 and the second gets 1.
    const auto serial = nextSerial++;
    nodes.set (node, serial);
    return serial;
}

void DataModelCache::unregister (DataModelBase* node, bool takeLock)
{
    if (takeLock)
    {
        const juce::ScopedWriteLock sl (lock);
        unregisterUnlocked (node);
    }
    else
    {
        unregisterUnlocked (node);
    }
}

void DataModelCache::unregisterUnlocked (DataModelBase* node)
{
    // A node that is not registered ends the walk, and its subtree is left alone.
    if (node == nullptr || ! nodes.contains (node))
        return;

    for (auto* child : node->getChildren())
        unregisterUnlocked (child);

    nodes.remove (node);
}

bool DataModelCache::isAlive (const DataModelBase* node, std::uint64_t serial) const
{
    if (node == nullptr)
        return false;

    const juce::ScopedReadLock sl (lock);
    return nodes.contains (node) && nodes[node] == serial;
}
} // namespace tarvex
