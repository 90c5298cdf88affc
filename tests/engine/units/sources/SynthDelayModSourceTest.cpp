/*
 * Tests the delay source, which outputs its input from a whole number of samples ago. The Delay
 * fixture sets the time and runs a block; feed adds a 1000-sample sawtooth to the input's
 * modulation sum and steps one sample, and tempo runs updateTempo with a transport present only
 * for that call. The tests check the delay length at several rates and tempi, the five-second
 * limit on synced times, the bipolar offset, and how a reset fills the line.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelDelayModSource.h"
#include "runtime/TransportInfo.h"
#include "units/sources/SynthDelayModSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
namespace
{
struct Delay : RuntimeControlSource<DataModelDelayModSource, SynthDelayModSource>
{
    // Type id 700; the block applies the delay time to the runtime.
    explicit Delay (float seconds, double rate = 48000.0) : RuntimeControlSource (700, rate)
    {
        set (source.getDelayTime().getTimeValue(), seconds);
        block();
    }

    // A sawtooth input of a 1000-sample period, as routed modulation would feed it.
    static float input (int n) { return (float) (n % 1000) / 1000.0f; }

    // Feeds input(n) and returns that same sample's output.
    float feed (int n)
    {
        runtime.input.modulationSum += input (n);
        return sample();
    }

    // The transport points at a local and is cleared before returning; the block then applies the
    // new tempo.
    void tempo (double bpm)
    {
        const TransportInfo transport { bpm, 0.0, true };
        context.transport = &transport;
        runCommand (runtime, CommandIndex::updateTempo);
        context.transport = nullptr;
        block();
    }
};
} // namespace

TEST (SynthDelayModSource, DelaysByWholeSamplesOfItsTime)
{
    Delay passThrough (0.0f);
    // A zero time passes each sample straight through, checked on every 7th sample.
    for (int n = 0; n < 2000; n += 7)
        ASSERT_EQ (passThrough.feed (n), Delay::input (n)) << n;

    Delay delay (0.25f);
    // 0.25 s at 48 kHz is 12000 samples.
    EXPECT_EQ (delay.runtime.getDelay(), 12000);

    for (int n = 0; n < 30000; ++n)
    {
        // Before the first input has passed, the line holds the input at the reset.
        const float expected = Delay::input (n >= 12000 ? n - 12000 : 0);
        ASSERT_EQ (delay.feed (n), expected) << n;
    }

    delay.set (delay.source.getBipolar(), true);
    delay.block();
    // Bipolar mode subtracts 0.5: input(18000) is 0, so the output is −0.5.
    EXPECT_EQ (delay.feed (30000), Delay::input (18000) - 0.5f);
}

TEST (SynthDelayModSource, AResetFillsTheLineWithThatMomentsInput)
{
    Delay delay (0.01f); // 480 samples
    for (int n = 0; n < 5300; ++n)
        delay.feed (n);

    // The reset fills the 480-sample line with input(5300), which is 0.3, so the next 480 outputs
    // all read 0.3.
    delay.note (CommandIndex::resetState);
    for (int n = 5300; n < 5780; ++n)
        ASSERT_EQ (delay.feed (n), Delay::input (5300)) << n;

    EXPECT_EQ (delay.feed (5780), Delay::input (5300));
    // From then on the output lags the input by 480 samples again.
    EXPECT_EQ (delay.feed (5781), Delay::input (5301));
}

TEST (SynthDelayModSource, DelayInSamplesAtOddRatesAndTempi)
{
    struct Case
    {
        double rate;
        float seconds;
        int samples;
    };

    // 44100.5 × 0.25 = 11025.125 gives 11025 samples; 5 s at 384 kHz is 1920000.
    for (const auto& c : { Case { 44100.5, 0.25f, 11025 }, Case { 64000.0, 5.0f, 320000 }, Case { 384000.0, 5.0f, 1920000 } })
        EXPECT_EQ (Delay (c.seconds, c.rate).runtime.getDelay(), c.samples) << c.rate;

    Delay synced (0.0f);
    synced.set (synced.source.getDelayTime().getTempoSync(), true);
    synced.set (synced.source.getDelayTime().getNoteValue(), 2); // a quarter note
    synced.tempo (60.0);
    // A quarter note is 1 s at 60 bpm, which is 48000 samples, and half that at 120 bpm.
    EXPECT_EQ (synced.runtime.getDelay(), 48000);
    synced.tempo (120.0);
    EXPECT_EQ (synced.runtime.getDelay(), 24000);
}

TEST (SynthDelayModSource, ASyncedTimeLongerThanFiveSecondsIsHeldToFive)
{
    // 32 whole notes are 64 s at 120 bpm and 16 s at 480 bpm; the line would hold 40 s at 48 kHz.
    struct Case
    {
        double rate;
        double bpm;
        int samples;
    };

    // All four are five seconds: 240000 at 48 kHz, 220502 from 220502.5 at 44100.5, and 1920000 at
    // 384 kHz.
    for (const auto& c : { Case { 48000.0, 120.0, 240000 }, Case { 48000.0, 480.0, 240000 }, Case { 44100.5, 120.0, 220502 },
                           Case { 384000.0, 120.0, 1920000 } })
    {
        Delay delay (0.0f, c.rate);
        delay.set (delay.source.getDelayTime().getTempoSync(), true);
        delay.set (delay.source.getDelayTime().getNoteFactor(), 32);
        delay.tempo (c.bpm);
        EXPECT_EQ (delay.runtime.getDelay(), c.samples) << c.rate << " " << c.bpm;
    }

    // Within the limit a synced time stands: a whole note at 60 bpm is 4 s.
    Delay whole (0.0f);
    whole.set (whole.source.getDelayTime().getTempoSync(), true);
    whole.set (whole.source.getDelayTime().getNoteFactor(), 1);
    whole.tempo (60.0);
    // A whole note at 60 bpm is 4 s, which is 192000 samples at 48 kHz.
    EXPECT_EQ (whole.runtime.getDelay(), 192000);

    Delay delay (0.0f);
    delay.set (delay.source.getDelayTime().getTempoSync(), true);
    delay.set (delay.source.getDelayTime().getNoteFactor(), 32);
    delay.tempo (120.0);
    constexpr int held = 240000;

    // Checking every 997th sample over 243000 samples covers the outputs both before and after the
    // held 240000-sample delay has passed.
    for (int n = 0; n < held + 3000; ++n)
    {
        const float out = delay.feed (n);

        if (n % 997 == 0)
        {
            ASSERT_EQ (out, Delay::input (n >= held ? n - held : 0)) << n;
        }
    }
}
} // namespace tarvex::test
