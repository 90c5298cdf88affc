/*
 * Tests the intonation tool mod source, which analyses the pitch of its input and records pitch
 * curves into its document while its modulation output stays 0. The Intonation fixture feeds a
 * 0.5-amplitude sine, or silence, and keeps a running sample count across calls, so a block starts
 * every 64 samples however tone is called. The tests cover how the window size and points per
 * second follow the rate, how recording is started by a request and by the first clear pitch,
 * comparison recording into a full curve, and how a rate change stops a running recording.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/sources/DataModelIntonationToolModSource.h"
#include "units/sources/SynthIntonationToolModSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
struct Intonation : RuntimeModSource<DataModelIntonationToolModSource>
{
    explicit Intonation (double rate = 48000.0) : RuntimeUnit (10000, rate) { block(); }

    // n samples of a sine (silence for frequency 0) in blocks of 64; the output must stay 0.
    void tone (double frequency, int n)
    {
        for (int i = 0; i < n; ++i, ++sampleCount)
        {
            // sampleCount persists across calls, so block boundaries stay 64 samples apart even
            // when tone is fed one sample at a time.
            if (sampleCount % 64 == 0)
                block();

            const auto x = frequency > 0.0 ? 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) sampleCount / engineRate) : 0.0f;
            sample ({ x, x });
            ASSERT_EQ (modulation(), 0.0f);
        }
    }

    long sampleCount = 0;
};

// The value a 220 Hz pitch is expected to be stored as, by the same formula the test applies.
const float pitchOf220 = (float) ((std::log2 (220.0) - 5.643856) / 4.0);
} // namespace

TEST (SynthIntonationToolModSource, PointsPerSecondFollowTheAnalysisRate)
{
    const auto holder = createModSource (10000, emptyTree());
    auto& document = dynamic_cast<DataModelIntonationToolModSource&> (*holder);
    EXPECT_EQ (document.pointsPerSecond.get(), 0);
    const auto unit = holder->createSynthUnit();
    // The rate is published into the document when the unit is created.
    EXPECT_EQ (document.pointsPerSecond.get(), 172);

    struct Case { double rate; int points, window; };
    // The window doubles at 96 kHz and the rate of points stays 187; at 44.1 kHz it is 172.
    for (const auto& c : { Case { 48000.0, 187, 1024 }, Case { 96000.0, 187, 2048 }, Case { 44100.0, 172, 1024 } })
    {
        unit->prepare (c.rate);
        EXPECT_EQ (document.pointsPerSecond.get(), c.points) << c.rate;
        EXPECT_EQ (dynamic_cast<SynthIntonationToolModSource&> (*unit).getAnalysis().getWindowSize(), c.window);
    }
}

TEST (SynthIntonationToolModSource, RecordsTheReferenceFromTheFirstClearPitchForItsDuration)
{
    Intonation intonation;
    auto& document = intonation.document;
    document.recordRequest = true;

    // Silence with a request pending neither starts a recording nor stores a point.
    intonation.tone (0.0, 4800);
    EXPECT_FALSE (document.recording.load());
    EXPECT_EQ (document.referenceCurve.count.load(), 0);

    // The first detections with the sine in the window start the recording.
    int waited = 0;
    // One sample at a time until recording starts, so the test can count how long detection took;
    // it must start within one 1024-sample window.
    while (! document.recording.load() && waited < 4800)
    {
        intonation.tone (220.0, 1);
        ++waited;
    }
    ASSERT_TRUE (document.recording.load());
    EXPECT_LE (waited, 1024);

    // With the waited samples, this makes about one second of tone, which fills 188 points; at the
    // end the recording stops and the request is cleared.
    intonation.tone (220.0, 48000 - 1);
    EXPECT_EQ (document.referenceCurve.count.load(), 188);
    EXPECT_FALSE (document.recording.load());
    EXPECT_FALSE (document.recordRequest.load());
    EXPECT_EQ (document.comparisonCurve.count.load(), 0);
    EXPECT_TRUE (document.comparisonCurve.points.hasBeenCleared());

    const auto& points = document.referenceCurve.points;
    // The first five points are skipped, and every later one must be within 0.002 of the 220 Hz
    // value.
    for (int i = 5; i < 188; ++i)
    {
        ASSERT_NEAR (points.getSample (0, i), pitchOf220, 0.002f) << i;
        ASSERT_GE (points.getSample (1, i), 0.5f) << i;
    }
    // The slot just after the last recorded point stays 0.
    EXPECT_EQ (points.getSample (0, 188), 0.0f);

    // No request, no new recording.
    intonation.tone (220.0, 4800);
    EXPECT_EQ (document.referenceCurve.count.load(), 188);
}

TEST (SynthIntonationToolModSource, ComparisonModeLeavesTheReferenceAndAFullCurveTakesNoMorePoints)
{
    Intonation intonation;
    auto& document = intonation.document;
    document.referenceCurve.points.setSample (0, 0, 0.25f);
    document.referenceCurve.count = 1;
    // A 50-point comparison curve fills long before the 2.5 s duration runs out.
    document.comparisonCurve.points.setSize (2, 50); // a small curve, full well before the end
    intonation.set (document.getOperationMode(), 1);
    intonation.set (document.getDuration(), 2.5f);
    document.recordRequest = true;

    // After 2 s the recording is still running but the curve already holds all 50 points.
    intonation.tone (220.0, 2 * 48000);
    EXPECT_TRUE (document.recording.load());
    EXPECT_EQ (document.comparisonCurve.count.load(), 50);
    // Past 2.5 s the recording has stopped, and the full curve has taken no more points.
    intonation.tone (220.0, 48000);
    EXPECT_FALSE (document.recording.load());
    EXPECT_EQ (document.comparisonCurve.count.load(), 50);
    EXPECT_NEAR (document.comparisonCurve.points.getSample (0, 49), pitchOf220, 0.002f);

    // Comparison mode leaves the one preloaded reference point unchanged.
    EXPECT_EQ (document.referenceCurve.count.load(), 1);
    EXPECT_EQ (document.referenceCurve.points.getSample (0, 0), 0.25f);
}

TEST (SynthIntonationToolModSource, ARateChangeStopsARunningRecordingAndTheRequestRearmsIt)
{
    Intonation intonation;
    auto& document = intonation.document;
    document.recordRequest = true;
    intonation.tone (220.0, 4800);
    ASSERT_TRUE (document.recording.load());

    // Preparing at a new rate during a recording stops it, keeps the request armed and updates the
    // points per second.
    intonation.unit->prepare (96000.0);
    EXPECT_FALSE (document.recording.load());
    EXPECT_TRUE (document.recordRequest.load());
    EXPECT_EQ (document.pointsPerSecond.get(), 187);

    // Still fed at 48 kHz here: the new recording runs 96000 samples and restarts the count.
    intonation.tone (0.0, 2048);
    intonation.tone (220.0, 2048);
    EXPECT_TRUE (document.recording.load());
    // The count restarted with the new recording, so only a few points are stored this soon.
    EXPECT_LT (document.referenceCurve.count.load(), 10);
}
} // namespace tarvex::test
