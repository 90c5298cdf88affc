/*
 * Drives the linear gain device through the RuntimeDevice fixture. set writes a parameter, block
 * applies the committed values in an update, and sample runs one frame. The tests check that the
 * multiplier is the polarity sign times offset plus slope times gain for each law. They also check
 * that the smoother glides by a fixed step unless smoothing is off, that a switched-off device
 * copies its input bit for bit while its glide waits, and that a modulation sum moves the gain for
 * a single sample.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/gain/DataModelLinearGainDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tarvex::test
{
namespace
{
struct LinearGain : RuntimeDevice<DataModelLinearGainDevice>
{
    LinearGain() : RuntimeDevice (1500) {}

    void setGain (float g) { set (device.getGain().gain, g); }

    // The speed-0 step of the gain smoother at the engine rate.
    float glideStep() const { return 1102.5f / (float) engineRate; }
};

// Compares the stored bytes rather than the values, so unlike EXPECT_EQ it tells 0.0 from -0.0 and
// fails if a value such as 1.0e-40 is altered or flushed on the way through.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

TEST (SynthLinearGainDevice, EachLawAndPolarityMultipliesByItsFactor)
{
    struct Law { int law; float offset, slope; };
    // Each row gives the multiplier offset + slope * g. For law 2 at g 0.5 that is 1 + 3 * 0.5 =
    // 2.5, or -2.5 inverted, so an input of 0.5 becomes -1.25.
    const Law laws[] { { 0, 0.0f, 1.0f }, { 1, 1.0f, 1.0f }, { 2, 1.0f, 3.0f }, { 3, 1.0f, 15.0f } };
    const Frame in { 0.5f, -0.25f };

    LinearGain gain;
    // With smoothing off a new gain is reached without gliding, which lets every check in the
    // loops use exact equality.
    gain.set (gain.device.getSmoothingOff(), true);

    for (const auto& law : laws)
    {
        for (const bool inverted : { false, true })
        {
            for (const float g : { 0.0f, 0.5f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << "law " << law.law << (inverted ? " inverted" : "") << " g " << g);
                gain.set (gain.device.getGainLaw(), law.law);
                gain.set (gain.device.getPolarityInverted(), inverted);
                gain.setGain (g);
                gain.block();

                const float m = (inverted ? -1.0f : 1.0f) * (law.offset + law.slope * g);
                EXPECT_EQ (gain.sample (in), (Frame { m * in.left, m * in.right }));
                EXPECT_EQ (gain.input (0), Frame {});
            }
        }
    }
}

TEST (SynthLinearGainDevice, AFreshUnitMultipliesBeforeItsFirstUpdate)
{
    LinearGain gain;
    gain.set (gain.device.getPolarityInverted(), true); // read only by the first update
    gain.setGain (0.5f);

    // Law 0, not inverted; the first step of a fresh smoother lands on its target.
    EXPECT_EQ (gain.sample ({ 0.5f, -0.25f }), (Frame { 0.25f, -0.125f }));
    EXPECT_EQ (gain.input (0), Frame {});
}

TEST (SynthLinearGainDevice, InversionAtFullGainIsExactlyMinusTheInput)
{
    LinearGain gain;
    gain.set (gain.device.getPolarityInverted(), true);
    // The gain stays at its default of unity, so exact equality holds even for tiny and large
    // inputs.
    gain.block();

    for (const float x : { 0.1f, -0.7f, 1.0e-30f, 3.0f })
        EXPECT_EQ (gain.sample ({ x, x }), (Frame { -x, -x }));
}

TEST (SynthLinearGainDevice, OffCopiesTheInputBitForBitAndHoldsTheGlide)
{
    LinearGain gain;
    gain.block();
    gain.sample ({ 1.0f, 1.0f }); // lands on the default unity gain

    gain.set (gain.device.getOn(), false);
    gain.set (gain.device.getGainLaw(), 3);
    gain.set (gain.device.getPolarityInverted(), true);
    gain.setGain (0.0f);
    gain.block();

    for (const float x : { 0.1f, -0.3f, 1.0e-40f, 20.0f })
    {
        const auto out = gain.sample ({ x, -x });
        EXPECT_TRUE (sameBits (out.left, x) && sameBits (out.right, -x)) << x;
    }

    for (int i = 0; i < 1000; ++i)
        gain.sample ({ 1.0f, 1.0f });

    // Back on (law 0): the glide starts again from unity, where it was left.
    gain.set (gain.device.getOn(), true);
    gain.set (gain.device.getGainLaw(), 0);
    gain.set (gain.device.getPolarityInverted(), false);
    gain.block();
    // The target is still the zero gain set while off, so the first step from unity is (0 - 1)
    // times the step, giving 1 - glideStep.
    EXPECT_FLOAT_EQ (gain.sample ({ 1.0f, 1.0f }).left, 1.0f - gain.glideStep());
}

TEST (SynthLinearGainDevice, SmoothingOffLandsInTheSameSampleAndOnGlides)
{
    LinearGain gain;
    gain.block();
    gain.sample ({ 1.0f, 1.0f });

    gain.setGain (0.25f);
    // One smoothed step from unity toward the new target of 0.25.
    EXPECT_FLOAT_EQ (gain.sample ({ 1.0f, 1.0f }).left, 1.0f + (0.25f - 1.0f) * gain.glideStep());

    gain.set (gain.device.getSmoothingOff(), true);
    gain.block();
    gain.sample ({ 1.0f, 1.0f }); // the step coefficient of the previous sample is used once more

    gain.setGain (0.75f);
    EXPECT_EQ (gain.sample ({ 1.0f, 1.0f }).left, 0.75f);
}

TEST (SynthLinearGainDevice, ModulationMovesTheGainThroughItsTarget)
{
    LinearGain gain;
    gain.set (gain.device.getSmoothingOff(), true);
    gain.setGain (0.5f);
    gain.block();

    // A sum of -0.25 on the first modulation target takes the 0.5 gain down to 0.25.
    gain.unit->modTargets.at (0)->modulationSum = -0.25f;
    EXPECT_EQ (gain.sample ({ 1.0f, 1.0f }).left, 0.25f);
    EXPECT_EQ (gain.sample ({ 1.0f, 1.0f }).left, 0.5f) << "the sum is used once";
}
} // namespace tarvex::test
