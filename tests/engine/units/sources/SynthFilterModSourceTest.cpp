/*
 * Tests the filter mod source, which smooths its generic input with separate rise and fall times.
 * The Smooth fixture runs a block on construction and sets the input between samples. The tests
 * cover the time constants, the bipolar offset, the jump to the input on reset, and the peak
 * values written to the display buffer only while it has a reader and the voice is displayed.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelFilterModSource.h"
#include "units/sources/SynthFilterModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct Smooth : RuntimeControlSource<DataModelFilterModSource, SynthFilterModSource>
{
    explicit Smooth (double rate = 48000.0) : RuntimeControlSource (430, rate) { block(); }

    void input (float value) { set (source.getInput().generic, value); }
};
} // namespace

TEST (SynthFilterModSource, RisesAndFallsWithTheirOwnTimeConstants)
{
    Smooth smooth;
    EXPECT_EQ (smooth.sample(), 0.0f);

    smooth.input (1.0f);
    // 480 samples at 48 kHz is one 0.01 s time constant, so the output reaches 1 - e^-1 ≈ 0.632.
    EXPECT_NEAR (smooth.run (480), 0.632f, 1.0e-3f); // 0.01 s
    // A second of further input leaves the output settled at 1 before the fall.
    smooth.run (48000);

    smooth.input (0.0f);
    // 1200 samples is the 0.025 s fall time, leaving e^-1 ≈ 0.368.
    EXPECT_NEAR (smooth.run (1200), 0.368f, 1.0e-3f); // 0.025 s

    // A time of 0 follows at once; bipolar centres the output.
    smooth.set (smooth.source.getRise().generic, 0.0f);
    smooth.input (0.75f);
    EXPECT_EQ (smooth.sample(), 0.75f);
    smooth.set (smooth.source.getFall().generic, 0.0f);
    smooth.set (smooth.source.getBipolar(), true);
    smooth.input (0.25f);
    // Bipolar subtracts 0.5, so an input of 0.25 gives -0.25.
    EXPECT_EQ (smooth.sample(), -0.25f);
}

TEST (SynthFilterModSource, StartsFromItsInputAfterAReset)
{
    Smooth smooth;
    smooth.input (0.6f);
    EXPECT_EQ (smooth.sample(), 0.6f);

    smooth.input (0.2f);
    // After a reset the output starts from the current input and does not glide to it.
    smooth.note (CommandIndex::resetState);
    EXPECT_EQ (smooth.sample(), 0.2f);
}

TEST (SynthFilterModSource, DisplayGetsThePeakOfEachIntervalOnlyWhileViewedInTheDisplayedVoice)
{
    Smooth smooth;
    auto& display = smooth.source.getDisplay();
    smooth.set (smooth.source.getRise().generic, 0.0f);
    smooth.set (smooth.source.getFall().generic, 0.0f);
    EXPECT_EQ (smooth.runtime.getDisplayStep(), 139);

    smooth.voice.isDisplayedVoice = true;
    smooth.run (500);
    // The voice is displayed but the display has no reader yet, so nothing is written.
    EXPECT_EQ (display.getWritePosition(), 0); // nobody reads it

    display.addReader();
    smooth.voice.isDisplayedVoice = false;
    smooth.run (500);
    // A reader alone is not enough either; the voice must also be the displayed one.
    EXPECT_EQ (display.getWritePosition(), 0);

    smooth.voice.isDisplayedVoice = true;
    // The reset restarts the display interval, so the writes below fall at samples 0, 139, 278 and
    // 417.
    smooth.note (CommandIndex::resetState);

    // Writes at samples 0, 139, 278 and 417; a one-sample spike at 159 shows at 278 as the peak of
    // the interval since 139.
    smooth.input (0.1f);
    smooth.run (139 + 20);
    smooth.input (0.9f);
    smooth.sample();
    smooth.input (0.1f);
    smooth.run (278);

    EXPECT_EQ (display.getWritePosition(), 4);
    for (const auto& [index, peak] : { std::pair { 0, 0.1f }, std::pair { 1, 0.1f }, std::pair { 2, 0.9f }, std::pair { 3, 0.1f } })
        EXPECT_EQ (display.getBuffer().getSample (0, index), peak) << index;
    display.removeReader();
}
} // namespace tarvex::test
