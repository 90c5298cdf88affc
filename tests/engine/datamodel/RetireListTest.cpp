/*
 * Tests RetireList, which takes objects in from other threads into slots reserved beforehand and
 * lets them go later on the message thread. Reserve comes before retire, retiring allocates
 * nothing, and each retired object is released once.
 */
#include "datamodel/RetireList.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tarvex::test
{
namespace
{
// Counts its own deletion in a shared counter, so the tests see exactly when and how often each
// object is freed.
struct Counted : juce::ReferenceCountedObject
{
    explicit Counted (std::atomic<int>& counter) : deleted (counter) {}
    ~Counted() override { ++deleted; }
    std::atomic<int>& deleted;
};
} // namespace

TEST (RetireList, HandsInWithoutAllocatingAndLetsGoOnTheMessageThread)
{
    std::atomic<int> deleted { 0 };
    RetireList list;
    auto* object = new Counted (deleted);
    object->incReferenceCount();
    juce::String text ("a text long enough to live on the heap");

    {
        const quorvane::test::AllocationCounter counter;
        // Two slots, one for the object and one for the moved string.
        ASSERT_TRUE (list.reserve (2));
        list.retire (object);
        list.retire (std::move (text));
        EXPECT_EQ (counter.allocations(), 0);
    }

    // Retiring a string moves it, leaving the caller's copy empty.
    EXPECT_TRUE (text.isEmpty());
    EXPECT_EQ (list.getNumRetired(), 2);
    EXPECT_EQ (deleted, 0);

    EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&] { return deleted == 1; }));
    EXPECT_EQ (list.getNumRetired(), 0);
}

TEST (RetireList, RefusesToReserveMoreThanItsRoom)
{
    RetireList list;
    // Reservations add up: capacity − 1 leaves room for exactly one more, and reserving zero still
    // succeeds when full.
    EXPECT_FALSE (list.reserve (RetireList::capacity + 1));
    EXPECT_TRUE (list.reserve (RetireList::capacity - 1));
    EXPECT_FALSE (list.reserve (2));
    EXPECT_TRUE (list.reserve (1));
    EXPECT_TRUE (list.reserve (0));
}

TEST (RetireListThreads, TwoProducersAndTheMessageThreadReleaseEachObjectOnce)
{
    constexpr int perProducer = 20000;
    std::atomic<int> deleted { 0 };
    RetireList list;

    auto produce = [&]
    {
        std::vector<Counted*> objects;
        for (int i = 0; i < perProducer; ++i)
        {
            objects.push_back (new Counted (deleted));
            objects.back()->incReferenceCount();
        }

        for (auto* object : objects)
        {
            while (! list.reserve (1))
                std::this_thread::yield();

            list.retire (object);
        }
    };

    std::thread audio (produce), builder (produce);

    // The test thread keeps releasing until all 40000 objects are gone, freeing the slots the
    // producers wait on in their reserve loops.
    while (deleted.load() < 2 * perProducer)
        list.releaseAll();

    audio.join();
    builder.join();
    list.releaseAll();
    EXPECT_EQ (deleted, 2 * perProducer);
    EXPECT_EQ (list.getNumRetired(), 0);
}
} // namespace tarvex::test
