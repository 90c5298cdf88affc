/*
 * A writer thread publishes three Indices sets in turn while the main thread keeps loading. Any
 * loaded value that equals none of the three counts as torn. The first checks show that publish
 * turns out-of-range entries into -1 while keeping 0 and maximumIndex.
 */
#include "processor/ControlSourceIndices.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvane
{
TEST (ControlSourceIndicesThreads, ReadersSeeWholeSetsOnly)
{
    using Indices = ControlSourceIndices::Indices;
    const Indices none;
    const Indices threeBands { 21, 22, { 23, 24 } };
    const Indices twoBands { 15, 16, { 17, -1 } };

    ControlSourceIndices indices;
    EXPECT_EQ (indices.load(), none);
    // 40000 and -7 are out of range and are stored as -1, as the next line expects.
    indices.publish ({ 40000, -7, { 0, ControlSourceIndices::maximumIndex } });
    EXPECT_EQ (indices.load(), (Indices { -1, -1, { 0, ControlSourceIndices::maximumIndex } }));

    // Resetting to none before the writer starts means the very first load is already one of the
    // three known sets.
    indices.publish (none);
    std::atomic<bool> done { false };
    std::thread writer ([&]
                        {
                            for (int i = 0; i < 20000; ++i)
                                indices.publish (i % 3 == 0 ? none : i % 3 == 1 ? threeBands : twoBands);
                            done = true;
                        });
    int torn = 0;
    while (! done)
    {
        const auto seen = indices.load();
        // Each bool adds 0 or 1, so torn counts the loads that mismatched.
        torn += seen != none && seen != threeBands && seen != twoBands;
    }
    writer.join();
    EXPECT_EQ (torn, 0);
}
} // namespace quorvane
