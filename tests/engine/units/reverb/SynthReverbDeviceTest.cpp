/*
 * Tests the reverb runtime unit built from device type 8010 through the runtime fixture, at a
 * chosen sample rate. The tests check the comb and all-pass tunings at two rates, and the static
 * feedback and damping formulas. They also cover read delays with and without modulation, dry/wet
 * mixing, width, switching off, and a ten-second tail at 384 kHz. Each test that listens to audio
 * first calls the settings helper so the smoothed parameters start on their targets.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/reverb/DataModelReverbDevice.h"
#include "units/reverb/SynthReverbDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tarvex::test
{
namespace
{
// Fixture that adds a typed view of the unit and a one-call parameter setup on top of the generic
// runtime device.
struct Reverb : RuntimeDevice<DataModelReverbDevice>
{
    // Defaults to 44.1 kHz, the rate at which the tunings test expects every comb delay to be a
    // whole number of samples.
    explicit Reverb (double rate = 44100.0) : RuntimeDevice (8010, rate) {}

    // Unchecked downcast that assumes type 8010 builds a SynthReverbDevice, which gives access to
    // its inspection getters.
    SynthReverbDevice& runtime() { return static_cast<SynthReverbDevice&> (*unit); }

    // Sets the targets and starts over, so the smoothers land on the new values at the first sample.
    void settings (float size, float damp, float width, float wet, float mint = 0.1f)
    {
        set (device.getSize().generic, size);
        set (device.getDamping().generic, damp);
        set (device.getWidth().generic, width);
        set (device.getDryWet().generic, wet);
        // Modulation is set on the parameter itself rather than through a generic field; its
        // default here is 0.1.
        set (device.getModulation(), mint);
        // Clearing the I/O before the block update means the update and the first sample see only
        // the new targets.
        unit->clearIo();
        block();
    }
};

// The fixed seed 7 makes every call return the same frames, with both channels uniform in [-0.5,
// 0.5).
std::vector<Frame> noise (int count)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<Frame> frames ((size_t) count);
    for (auto& f : frames)
        f = { uniform (random), uniform (random) };
    return frames;
}
} // namespace

TEST (SynthReverbDevice, TuningsFollowTheRateAndScale)
{
    struct Row
    {
        double rate;
        std::array<float, 2> firstAndLastLeft, firstAndLastRight;
        std::array<int, 4> allPassLeft, allPassRight;
    };

    // The 48 kHz rows are the 44.1 kHz ones scaled by 48000/44100, e.g. 1116 to 1214.694. All-pass
    // lengths are truncated rather than rounded, e.g. 225 scales to 244.9 and is stored as 244.
    const Row rows[] {
        { 44100.0, { 1116.0f, 1617.0f }, { 1139.0f, 1640.0f }, { 556, 441, 341, 225 }, { 579, 464, 364, 248 } },
        { 48000.0, { 1214.694f, 1760.0f }, { 1239.728f, 1785.034f }, { 605, 480, 371, 244 }, { 630, 505, 396, 269 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        Reverb verb (row.rate);
        auto& r = verb.runtime();

        // Comb delays are fractional at 48 kHz, so they are compared within 2e-3 samples; all-pass
        // lengths are integers and compared exactly.
        EXPECT_NEAR (r.getBaseCombDelay (0, 0), row.firstAndLastLeft[0], 2.0e-3f);
        EXPECT_NEAR (r.getBaseCombDelay (0, 7), row.firstAndLastLeft[1], 2.0e-3f);
        EXPECT_NEAR (r.getBaseCombDelay (1, 0), row.firstAndLastRight[0], 2.0e-3f);
        EXPECT_NEAR (r.getBaseCombDelay (1, 7), row.firstAndLastRight[1], 2.0e-3f);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (r.getAllPassLength (0, i), row.allPassLeft[(size_t) i]);
            EXPECT_EQ (r.getAllPassLength (1, i), row.allPassRight[(size_t) i]);
        }
    }

    // At 44.1 kHz every tuning is a whole number of samples, to single precision.
    Reverb verb;
    const int left[] { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (verb.runtime().getBaseCombDelay (0, i), (float) left[i], 2.0e-4f);
        // Each right comb is its left comb plus a fixed 23 samples, e.g. 1116 becomes 1139.
        EXPECT_NEAR (verb.runtime().getBaseCombDelay (1, i), (float) left[i] + 23.0f, 2.0e-4f);
    }
}

TEST (SynthReverbDevice, FeedbackDampingAndModulationFormulas)
{
    EXPECT_FLOAT_EQ (SynthReverbDevice::combFeedback (1.0f), 0.98f);
    // Zero damping must give exactly zero, not merely a small value.
    EXPECT_EQ (SynthReverbDevice::dampingCoefficient (0.0f, 44100.0f), 0.0f);
    EXPECT_FLOAT_EQ (SynthReverbDevice::dampingCoefficient (1.0f, 44100.0f), 0.4f);
    // The expected value equals 0.4 raised to 44100/96000 (about 0.4594), so full damping weakens
    // per sample as the rate rises.
    EXPECT_NEAR (SynthReverbDevice::dampingCoefficient (1.0f, 96000.0f), 0.656442f, 1.0e-6f);

    // No modulation: every read is the scaled tuning less one sample.
    Reverb still;
    // The delay scale is set before settings so the block update inside settings applies it.
    still.set (still.device.getDelayScale(), 1.5f);
    still.settings (0.5f, 0.2f, 1.0f, 1.0f, 0.0f);
    // One sample is processed so the read delays have been computed before they are inspected.
    still.sample ({ 0.1f, 0.1f });
    // With modulation 0 the read delay is 1.5 times the base tuning minus one, e.g. 1.5 * 1116 - 1
    // = 1673 for the first left comb.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ (still.runtime().getReadDelay (c, i), 1.5f * still.runtime().getBaseCombDelay (c, i) - 1.0f);

    // Full modulation at 44.1 kHz: 50 samples of depth, and the first left comb's LFO at 1 Hz.
    Reverb swept;
    swept.settings (0.5f, 0.2f, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR (swept.runtime().getModulationDepth(), 50.0f, 1.0e-3f);
    // The phase increment is per sample, so multiplying by the rate gives the LFO frequency in Hz.
    EXPECT_NEAR (swept.runtime().getLfoPhaseIncrement (0, 0) * 44100.0f, 1.0f, 1.0e-5f);
}

TEST (SynthReverbDevice, MixWidthAndSwitchingOff)
{
    // One shared input vector, so every device below is fed identical samples.
    const auto input = noise (4000);

    // "drywet" 0.5 is the whole dry signal plus the whole reverb that "drywet" 1 gives alone.
    Reverb half, full;
    half.settings (0.7f, 0.3f, 1.0f, 0.5f);
    full.settings (0.7f, 0.3f, 1.0f, 1.0f);
    for (const auto in : input)
    {
        const auto h = half.sample (in);
        const auto f = full.sample (in);
        // ASSERT stops at the first mismatch instead of reporting up to 4000 failures.
        ASSERT_NEAR (h.left, f.left + in.left, 1.0e-5f);
        ASSERT_NEAR (h.right, f.right + in.right, 1.0e-5f);
    }

    // Width 0: both sides carry the same mix of the two reverb channels.
    Reverb narrow;
    narrow.settings (0.7f, 0.3f, 0.0f, 1.0f);
    for (const auto in : input)
    {
        const auto out = narrow.sample (in);
        // Exact equality is expected, because width 0 gives both sides the same arithmetic.
        ASSERT_EQ (out.left, out.right);
    }

    // Off: the wet amount glides to 0, leaving the dry input.
    Reverb off;
    off.settings (0.7f, 0.3f, 1.0f, 0.25f);
    // The off switch only takes effect at the next block update, hence the explicit block call.
    off.set (off.device.getOn(), false);
    off.block();
    Frame out;
    for (const auto in : input)
        out = off.sample (in);
    // After 4000 samples the wet glide has finished, so the last output matches the last dry input
    // within 1e-6.
    EXPECT_NEAR (out.left, input.back().left, 1.0e-6f);
    EXPECT_NEAR (out.right, input.back().right, 1.0e-6f);
}

TEST (SynthReverbDevice, LongestTailStaysFiniteAndDecaysAtTheHighestRate)
{
    constexpr double rate = 384000.0;
    Reverb verb (rate);
    // Scale 1.5, size 1, no damping and full modulation at the highest rate give the longest and
    // least damped tail.
    verb.set (verb.device.getDelayScale(), 1.5f);
    verb.settings (1.0f, 0.0f, 1.0f, 1.0f, 1.0f);

    // A single impulse, then silence for the rest of the ten seconds (3,840,000 samples).
    verb.sample ({ 1.0f, 1.0f });
    float early = 0.0f, late = 0.0f;
    const int total = (int) (10.0 * rate);
    for (int n = 1; n < total; ++n)
    {
        const auto out = verb.sample ({});
        ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right)) << n;
        const float level = std::max (std::abs (out.left), std::abs (out.right));
        // The early peak is taken over the first half second and the late peak over the last half
        // second.
        if (n < (int) (0.5 * rate))
            early = std::max (early, level);
        else if (n > total - (int) (0.5 * rate))
            late = std::max (late, level);
    }

    EXPECT_GT (early, 0.0f);
    EXPECT_LT (late, early * 0.01f); // more than 40 dB down
}
} // namespace tarvex::test
