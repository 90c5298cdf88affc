/*
 * Tests the exponential-gain runtime. The fixture sets the gain position, and block() applies
 * pending control changes before samples are taken. The tests cover unity gain at the default
 * position, the decibel range each law gives, silence at the bottom of law 0, polarity inversion,
 * the off bypass while the decibel glide continues, and the size of the first glide step.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/gain/DataModelExpGainDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
struct ExpGain : RuntimeDevice<DataModelExpGainDevice>
{
    ExpGain() : RuntimeDevice (1501) {}
    void setPosition (float g) { set (device.getGain().expGain, g); }
};

float gainOfDecibels (float dB) { return std::pow (10.0f, dB / 20.0f); }
} // namespace

TEST (SynthExpGainDevice, TheDefaultPositionIsUnity)
{
    ExpGain gain;
    gain.block();
    EXPECT_EQ (gain.sample ({ 0.5f, -0.25f }), (Frame { 0.5f, -0.25f }));
    EXPECT_EQ (gain.input (0), Frame {});
}

TEST (SynthExpGainDevice, EachLawMapsThePositionOntoItsDecibelRange)
{
    struct Case { int law; float g, decibels; };
    // Each case gives a law, a position and the decibels expected there; the tolerance scales with
    // the expected gain.
    const Case cases[] {
        { 0, 1.0f, 0.0f }, { 0, 0.5f, -50.0f }, { 1, 0.5f, 3.0f }, { 1, 1.0f, 6.0f },
        { 2, 1.0f, 12.0f }, { 3, 0.5f, 12.0f }, { 3, 1.0f, 24.0f }, { 2, 0.0f, 0.0f },
    };

    ExpGain gain;
    // With smoothing off, the first sample after block() already carries the target gain.
    gain.set (gain.device.getSmoothingOff(), true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "law " << c.law << " g " << c.g);
        gain.set (gain.device.getGainLaw(), c.law);
        gain.setPosition (c.g);
        gain.block();

        const auto out = gain.sample ({ 1.0f, -0.5f });
        EXPECT_NEAR (out.left, gainOfDecibels (c.decibels), 1.0e-5f * gainOfDecibels (c.decibels));
        EXPECT_NEAR (out.right, -0.5f * gainOfDecibels (c.decibels), 1.0e-5f * gainOfDecibels (c.decibels));
    }
}

TEST (SynthExpGainDevice, TheBottomOfLawZeroIsSilenceAndInversionNegates)
{
    ExpGain gain;
    gain.setPosition (0.0f);
    gain.block();
    EXPECT_EQ (gain.sample ({ 1.0f, 1.0f }), Frame {});

    gain.set (gain.device.getGainLaw(), 1);
    gain.set (gain.device.getPolarityInverted(), true);
    gain.set (gain.device.getSmoothingOff(), true);
    gain.block();
    // One sample is discarded first. With the position still 0, law 1 gives unity here, so the
    // output is the negated input.
    gain.sample ({ 1.0f, 1.0f });
    EXPECT_EQ (gain.sample ({ 0.25f, -0.5f }), (Frame { -0.25f, 0.5f }));
}

TEST (SynthExpGainDevice, OffPassesTheInputWhileTheGlideGoesOn)
{
    ExpGain gain;
    gain.block();
    // One sample at 0 dB sets the glide's starting point before the unit is switched off.
    gain.sample ({ 1.0f, 1.0f }); // at 0 dB

    gain.set (gain.device.getOn(), false);
    gain.set (gain.device.getPolarityInverted(), true);
    gain.setPosition (0.5f);
    gain.block();

    // While off, the output is the input exactly, with neither the inversion nor the new gain
    // applied.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (gain.sample ({ 0.3f, -0.1f }), (Frame { 0.3f, -0.1f }));

    // The decibels kept gliding towards -50 dB while off.
    gain.set (gain.device.getOn(), true);
    gain.block();
    // Back on, the first sample already carries the full −50 dB, negated, so the glide had reached
    // its target while the unit was off.
    EXPECT_NEAR (gain.sample ({ 1.0f, 1.0f }).left, -gainOfDecibels (-50.0f), 1.0e-6f);
}

TEST (SynthExpGainDevice, TheGlideRunsInDecibels)
{
    ExpGain gain;
    gain.block();
    gain.sample ({ 1.0f, 1.0f });

    gain.setPosition (0.8f); // -20 dB
    const float step = 1102.5f / (float) gain.engineRate;
    // The first step covers `step` of the distance in decibels, so the gain is 10^(−20 × step /
    // 20) rather than a step in linear gain.
    EXPECT_NEAR (gain.sample ({ 1.0f, 1.0f }).left, gainOfDecibels (-20.0f * step), 1.0e-6f);
}
} // namespace tarvex::test
