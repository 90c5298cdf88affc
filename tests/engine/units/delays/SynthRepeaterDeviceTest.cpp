/*
 * Checks the repeater unit, which loops a capture of its input from the capture's start while the
 * trigger is on and fades back to the input when the trigger goes off. Tests set duration or mode,
 * speed and trigger on the data model and run a block for the unit to read them. They then feed
 * impulses, constants or noise sample by sample and check the left output and the unit's lengths
 * and looping state.
 */
#include "DelayTestSupport.h"

#include "catalogue/delays/DataModelRepeaterDevice.h"
#include "units/delays/SynthRepeaterDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvex::test
{
namespace
{
struct Repeater : RuntimeDevice<DataModelRepeaterDevice>
{
    Repeater() : RuntimeDevice (5100) {}

    SynthRepeaterDevice& repeater() { return dynamic_cast<SynthRepeaterDevice&> (*unit); }

    void loop (float seconds, float speed = 1.0f)
    {
        setDuration (device.getDuration(), seconds);
        set (device.getSpeed().generic, speed);
        block();
    }

    void trigger (bool on) { set (device.getTrigger().switchValue, on ? 1.0f : 0.0f); }

    // Left outputs for an input that is 1 at the given samples and 0 elsewhere.
    std::vector<float> run (int numSamples, std::initializer_list<int> impulses = {})
    {
        std::vector<float> out;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = std::find (impulses.begin(), impulses.end(), i) != impulses.end() ? 1.0f : 0.0f;
            out.push_back (sample ({ x, x }).left);
        }
        return out;
    }
};

// Indices of the samples above the threshold, in ascending order.
std::vector<int> peaks (const std::vector<float>& out, float threshold)
{
    std::vector<int> found;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] > threshold)
            found.push_back ((int) i);
    return found;
}
} // namespace

TEST (SynthRepeaterDevice, PreparedLengthsAt48kHz)
{
    Repeater repeater;
    // At 48 kHz the fade is 480 samples (10 ms) and the shortest loop is 48 samples (1 ms), the
    // floor that the duration test below hits.
    EXPECT_EQ (repeater.repeater().getCaptureLength(), 244799);
    EXPECT_EQ (repeater.repeater().getFadeLength(), 480);
    EXPECT_EQ (repeater.repeater().getMinimumLength(), 48);
}

TEST (SynthRepeaterDevice, LoopsFromTheStartOfTheCaptureEveryLoopLength)
{
    Repeater repeater;
    repeater.loop (0.01f); // H = 480, crossfade 240
    repeater.trigger (true);

    // The impulse at 250 lies past the restart crossfade, so every pass shows it whole.
    const auto out = repeater.run (2000, { 250 });
    // The impulse at 250 repeats every 480 samples: 730, 1210, 1690.
    EXPECT_EQ (peaks (out, 0.9f), (std::vector<int> { 250, 730, 1210, 1690 }));
    EXPECT_EQ (repeater.repeater().getCrossfadeLength(), 240);

    // Between the repeats and one sample on either side of 730, the output stays near 0, so each
    // pass holds a single peak.
    for (const int i : { 100, 500, 729, 731, 1000 })
        EXPECT_NEAR (out[(size_t) i], 0.0f, 0.01f) << i;
}

TEST (SynthRepeaterDevice, SpeedTransposesWhileTheLoopKeepsItsLength)
{
    Repeater half;
    half.loop (0.1f, 0.5f); // H = 4800
    half.trigger (true);

    const auto out = half.run (10200, { 250 });
    // At half speed the captured impulse at 250 is reached at 500, and the loop still restarts
    // every 4800 samples: 5300, 10100.
    EXPECT_EQ (peaks (out, 0.9f), (std::vector<int> { 500, 5300, 10100 }));
    EXPECT_NEAR (out[499], 0.5625f, 0.01f) << "half-sample reads between the captured samples";

    // Speed 0 holds the read at the start of the capture: a constant, only DC-blocked.
    Repeater frozen;
    frozen.loop (0.1f, 0.0f);
    frozen.trigger (true);
    const auto input = noise (10000);
    float previous = 0.0f;
    for (int i = 0; i < 10000; ++i)
    {
        const float y = frozen.sample ({ input[(size_t) i], input[(size_t) i] }).left;
        // After the first 480 samples, each output must match the previous one within 0.001.
        if (i > 480)
        {
            ASSERT_NEAR (y, previous, 1.0e-3f) << i;
        }

        previous = y;
    }
}

TEST (SynthRepeaterDevice, SwitchingOffFadesOutAndASwitchOnWaitsForTheFade)
{
    Repeater repeater;
    repeater.loop (0.01f);
    repeater.trigger (true);
    repeater.run (1000, { 250 });

    repeater.trigger (false);
    repeater.run (100);
    // The trigger goes off, 100 samples later it is on again, and 379 more samples bring the fade
    // to one sample short of its 480.
    repeater.trigger (true); // during the fade-out
    repeater.run (379);
    EXPECT_TRUE (repeater.repeater().isLooping()) << "the fade still runs";

    EXPECT_NEAR (repeater.sample ({ 0.3f, 0.0f }).left, 0.3f, 1.0e-6f) << "the last sample of the fade";
    EXPECT_EQ (repeater.sample ({ 0.3f, 0.0f }).left, 0.3f) << "faded out: the input passes as it is";

    // Looping stays off after the fade although the trigger is on.
    EXPECT_FALSE (repeater.repeater().isLooping());

    // The new capture started at the sample after the fade ended; its first restart comes 480
    // samples later.
    repeater.run (479);
    EXPECT_FALSE (repeater.repeater().isLooping());
    repeater.run (1);
    EXPECT_TRUE (repeater.repeater().isLooping());
}

TEST (SynthRepeaterDevice, LoopLengthFromFrequencyOrDurationWithinItsLimits)
{
    Repeater frequency;
    frequency.set (frequency.device.getMode(), 1);
    frequency.trigger (true);
    frequency.block();
    frequency.run (120);
    // Mode 1 with the default frequency gives 48000 / 440 ≈ 109.09 samples per loop.
    EXPECT_NEAR (frequency.repeater().getLoopLength(), 48000.0f / 440.0f, 1.0e-3f);
    EXPECT_EQ (frequency.repeater().getCrossfadeLength(), 109);

    // 0 s and 0.0005 s (24 samples) are both raised to the 48-sample minimum; 0.25 s is 12000.
    const std::pair<float, float> durations[] { { 0.0f, 48.0f }, { 0.0005f, 48.0f }, { 0.25f, 12000.0f } };
    for (const auto& [seconds, length] : durations)
    {
        Repeater repeater;
        repeater.loop (seconds);
        repeater.trigger (true);
        repeater.run (1);
        EXPECT_EQ (repeater.repeater().getLoopLength(), length) << seconds;
    }

    Repeater synced;
    setSyncedDuration (synced.device.getDuration(), 32); // 64 s at 120 bpm
    synced.trigger (true);
    synced.block();
    synced.run (1);
    // 64 s synced is cut to 240000 samples, five seconds.
    EXPECT_EQ (synced.repeater().getLoopLength(), 240000.0f);
}

TEST (SynthRepeaterDevice, TheRepeatIsDcBlockedTheDryPathNot)
{
    Repeater repeater;
    repeater.loop (0.01f);
    repeater.set (repeater.device.getDryWet().generic, 0.5f);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (repeater.sample ({ 1.0f, 1.0f }), (Frame { 1.0f, 1.0f })) << "off: the input as it is";

    repeater.trigger (true);
    Frame out;
    // Two seconds of constant 1 let the blocker take the looped constant to 0.
    for (int i = 0; i < 96000; ++i)
        out = repeater.sample ({ 1.0f, 1.0f });

    EXPECT_NEAR (out.left, 1.0f, 1.0e-3f) << "the dry 1 and a repeat of 0 once blocked";
}
} // namespace tarvex::test
