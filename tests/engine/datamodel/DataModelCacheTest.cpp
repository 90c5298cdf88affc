/*
 * Tests the registry that gives each node a serial and answers whether a (pointer, serial) pair is
 * still a live node. Serials count up and are not reused, so a new node at a freed address is told
 * apart by its serial. Unregistering a composite drops its whole subtree. A node destroyed after
 * the singleton was deleted leaves behind a fresh, empty registry.
 */
#include "DocumentFixtures.h"

#include "datamodel/DataModelCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace tarvex::test
{
TEST (DataModelCache, SerialsStartAtZeroAndNeverRepeat)
{
    DataModelCache cache;
    int a = 0, b = 0;
    // A separately built cache numbers its registrations from 0, then 1.
    EXPECT_EQ (cache.registerNode (reinterpret_cast<DataModelBase*> (&a)), 0u);
    EXPECT_EQ (cache.registerNode (reinterpret_cast<DataModelBase*> (&b)), 1u);
    // A null pointer is not alive, even with serial 0.
    EXPECT_FALSE (cache.isAlive (nullptr, 0));
}

TEST (DataModelCache, DeletedNodeIsDeadEvenWhenItsAddressIsReused)
{
    // Placement new into one buffer forces the second node onto the first node's address, so only
    // the serial tells the two apart.
    alignas (CountingNode) std::byte storage[sizeof (CountingNode)];

    auto* first = new (storage) CountingNode ("first");
    const auto firstSerial = first->getSerial();
    auto* cache = DataModelCache::getInstance();
    EXPECT_TRUE (cache->isAlive (first, firstSerial));
    first->~CountingNode();

    auto* second = new (storage) CountingNode ("second");
    EXPECT_EQ (static_cast<void*> (second), static_cast<void*> (first));
    EXPECT_FALSE (cache->isAlive (first, firstSerial));
    EXPECT_TRUE (cache->isAlive (second, second->getSerial()));
    // The later node's serial is larger, so the old (pointer, serial) pair can never match it.
    EXPECT_GT (second->getSerial(), firstSerial);
    second->~CountingNode();
}

TEST (DataModelCache, UnregisteringACompositeRemovesItsSubtree)
{
    CountingNode parent ("unit"), child ("child"), grandChild ("grand");
    parent.addChild (&child);
    child.addChild (&grandChild);

    auto* cache = DataModelCache::getInstance();
    // The true argument asks for the whole subtree, child and grandchild included.
    cache->unregister (&parent, true);

    EXPECT_FALSE (cache->isAlive (&parent, parent.getSerial()));
    EXPECT_FALSE (cache->isAlive (&child, child.getSerial()));
    EXPECT_FALSE (cache->isAlive (&grandChild, grandChild.getSerial()));
}

TEST (DataModelCache, UnregisteringAnUnknownNodeDoesNotDescend)
{
    CountingNode parent ("unit"), child ("child");
    parent.addChild (&child);

    auto* cache = DataModelCache::getInstance();
    cache->unregister (&parent, true);
    cache->unregister (&parent, true); // already gone: nothing happens
    // The child was already dropped with the first call and stays dead.
    EXPECT_FALSE (cache->isAlive (&child, child.getSerial()));
}

TEST (DataModelCache, ANodeOutlivingTheRegistryUnregistersWithAFreshOne)
{
    auto late = std::make_unique<CountingNode> ("late");
    const auto* address = late.get();
    const auto serial = late->getSerial();

    DataModelCache::deleteInstance(); // what the framework's shutdown does
    late.reset();

    // The node's destructor found no registry and made a new, empty one.
    auto* fresh = DataModelCache::getInstanceWithoutCreating();
    ASSERT_NE (fresh, nullptr);
    EXPECT_FALSE (fresh->isAlive (address, serial));
    const CountingNode next ("next");
    // The fresh registry numbers from 0 again and knows only nodes made after it.
    EXPECT_EQ (next.getSerial(), 0u);
    EXPECT_TRUE (fresh->isAlive (&next, 0));
}
} // namespace tarvex::test
