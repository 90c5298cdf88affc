#include "units/dsp/TransformLatency.h"

#include "catalogue/pitch/AnalysisSizeChoice.h"
#include "runtime/BuildRecord.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
// N rounds the scaled length, so it doubles from 48024 Hz on; the analysing pitch types truncate
// theirs and keep 1024 up to 48046 Hz.
TEST (TransformLatency, FrameLengthIsThePowerOfTwoAtOrAboveTheRoundedScaledLength)
{
    const struct { double rate; int lengthAt48k, frame; } cases[] {
        { 44100.0, 1024, 1024 }, { 48000.0, 1024, 1024 }, { 48023.0, 1024, 1024 }, { 48024.0, 1024, 2048 },
        { 48000.0, 512, 512 },   { 96000.0, 512, 1024 },  { 192000.0, 1024, 4096 }, { 10.0, 1024, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TransformLatency::frameLength (c.lengthAt48k, c.rate), c.frame) << c.lengthAt48k << " at " << c.rate;

    EXPECT_EQ (AnalysisSizeChoice::frameLengthFor (0, 48024.0), 1024);
    EXPECT_EQ (AnalysisSizeChoice::frameLengthFor (0, 48047.0), 2048);
}

// A unit delays its paths by what the builder makes of the time its type reports, so that a plain
// path beside it lines up, at every rate the engine runs at: whole rates from 44.1 kHz (times the
// oversampling factor), the 12 ms ones at odd multiples of 125 Hz falling on half a sample.
TEST (TransformLatency, RealisedIsTheReportedTimeAsTheBuilderRoundsIt)
{
    for (const double fixedMs : { 12.0, 24.0, 48.0 })
        for (const int lengthAt48k : { 512, 1024, 2048 })
            for (int rate = 44100; rate <= 800000; ++rate)
            {
                const int n = TransformLatency::frameLength (lengthAt48k, rate);
                const double reported = TransformLatency::reported (fixedMs, rate, n);
                ASSERT_EQ (TransformLatency::realised (fixedMs, rate, n), BuildRecord::roundToSamples (reported))
                    << fixedMs << " ms, N " << n << " at " << rate << " Hz";
            }
}
} // namespace tarvex::test
