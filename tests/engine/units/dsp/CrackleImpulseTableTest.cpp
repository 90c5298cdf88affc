/*
 * Tests the shared crackle impulse table. Each row is a windowed impulse whose taps sum to about
 * one. Its peak walks from tap 15 towards tap 16 as the row index rises, and rows outside the
 * table clamp to its ends. The table's own Bessel series is compared with the library one. The
 * shared pointer builds the table for its first holder and frees it with the last.
 */
#include "units/dsp/BesselI0.h"
#include "units/dsp/CrackleImpulseTable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace tarvex::test
{
TEST (CrackleImpulseTable, RowsAreUnitGainImpulsesAtTheirSubSamplePositions)
{
    const juce::SharedResourcePointer<CrackleImpulseTable> table;

    const float* row0 = table->getRow (0);
    // Row 0 puts the impulse on tap 15 with weight 0.97; the double comparison pins the exact
    // float, so any change in rounding shows up.
    EXPECT_EQ (row0[15], 0.97f);
    EXPECT_EQ ((double) row0[15], 0.9700000286102295);
    EXPECT_NEAR (row0[14], 0.029426f, 5.0e-7f);
    // The window is symmetric about the impulse in row 0, so the two neighbours must be
    // bit-identical.
    EXPECT_EQ (row0[14], row0[16]);

    // Half-way: the impulse sits between taps 15 and 16.
    EXPECT_EQ (table->getRow (128)[15], table->getRow (128)[16]);

    double largestDeviation = 0.0;
    int peakTap = 15;
    for (int r = 0; r < CrackleImpulseTable::numRows; ++r)
    {
        const float* row = table->getRow (r);
        const double sum = std::accumulate (row, row + CrackleImpulseTable::numTaps, 0.0);
        largestDeviation = std::max (largestDeviation, std::abs (sum - 1.0));

        // The peak moves from tap 15 towards 16 as the row rises, never back.
        const int peak = (int) (std::max_element (row, row + CrackleImpulseTable::numTaps) - row);
        // Between consecutive rows the peak either stays put or steps up by exactly one tap; it
        // never moves back or jumps two.
        EXPECT_TRUE (peak == peakTap || peak == peakTap + 1) << r;
        peakTap = peak;
    }
    // The worst row sum over all rows must stay within 2e-5 of unit gain.
    EXPECT_LT (largestDeviation, 2.0e-5);

    // Rows beyond the table read its ends.
    EXPECT_EQ (table->getRow (256), table->getRow (255));
    EXPECT_EQ (table->getRow (-1), row0);
}

TEST (CrackleImpulseTable, ItsBesselSeriesAddsTheLastTerm)
{
    EXPECT_NEAR (CrackleImpulseTable::besselI0 (9.6377), 1997.4987, 5.0e-5);
    EXPECT_EQ (CrackleImpulseTable::besselI0 (0.0), 1.0);

    // The library's series stops before that term; the two differ by less than it.
    const double difference = CrackleImpulseTable::besselI0 (9.6377) - besselI0 (9.6377);
    EXPECT_GT (difference, 0.0);
    // The values are near 2000, so a bound of 2e-4 is a relative 1e-7, well inside the 2e-7
    // allowed for the library series.
    EXPECT_LT (difference, 1.0e-7 * 2000.0);
}

TEST (CrackleImpulseTable, TheFirstHolderBuildsItAndTheLastFreesIt)
{
    const int built = CrackleImpulseTable::getNumBuilt();
    const int alive = CrackleImpulseTable::getNumAlive();

    auto first = std::make_unique<juce::SharedResourcePointer<CrackleImpulseTable>>();
    auto second = std::make_unique<juce::SharedResourcePointer<CrackleImpulseTable>>();
    // A new table is built only when no holder was alive before; both holders must then share one
    // instance.
    EXPECT_EQ (CrackleImpulseTable::getNumBuilt(), built + (alive == 0 ? 1 : 0));
    EXPECT_EQ (&first->get(), &second->get());

    // With an outside holder alive, the count never reaches zero, so freeing and rebuilding cannot
    // be observed.
    if (alive != 0)
        GTEST_SKIP() << "another holder keeps the table in this process";

    first.reset();
    EXPECT_EQ (CrackleImpulseTable::getNumAlive(), 1);
    second.reset();
    EXPECT_EQ (CrackleImpulseTable::getNumAlive(), 0);

    const juce::SharedResourcePointer<CrackleImpulseTable> third;
    // Two builds in all: one for the first holder, and one more because the count fell to zero
    // before the third.
    EXPECT_EQ (CrackleImpulseTable::getNumBuilt(), built + 2);
    EXPECT_EQ (CrackleImpulseTable::getNumAlive(), 1);
}
} // namespace tarvex::test
