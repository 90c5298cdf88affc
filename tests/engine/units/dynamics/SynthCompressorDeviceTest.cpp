/*
 * Drives SynthCompressorDevice through the runtime fixture on steady inputs. It checks settled
 * gains in both detector modes, bypass by ratio 1 or a fully dry mix, the time coefficients and
 * their zero-attack case, manual and automatic make-up, side-chain detection, and the glide when
 * switched off. Parameters are changed with set on the data model. settleInBlocks then runs blocks
 * until the output is read as settled. A full-scale input under the defaults ends 6 dB down with 3
 * dB of it made up.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "units/dynamics/SynthCompressorDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
// runtime() downcasts the generic unit to reach the compressor's getters; a type id that builds
// another unit makes the cast throw.
struct Compressor : RuntimeDevice<DataModelCompressorDevice>
{
    explicit Compressor (int typeId = 9000, double rate = 48000.0) : RuntimeDevice (typeId, rate) {}

    SynthCompressorDevice& runtime() { return dynamic_cast<SynthCompressorDevice&> (*unit); }
};

const float minus3Db = std::pow (10.0f, -3.0f / 20.0f); // G = -6 dB, automatic make-up +3 dB
} // namespace

TEST (SynthCompressorDevice, DefaultsSettleAtHalfTheExcessWithHalfOfItMadeUpInBothModes)
{
    for (const int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        Compressor comp;
        comp.set (comp.device.getDetectorMode(), mode);

        // 1.0 in, -6 dB of reduction plus +3 dB of make-up, gives 10^(-3/20) ≈ 0.708 on each
        // channel.
        const auto out = comp.settleInBlocks ({ 1.0f, 1.0f });
        EXPECT_NEAR (out.left, minus3Db, 1.0e-4f);
        EXPECT_NEAR (out.right, minus3Db, 1.0e-4f);
        EXPECT_NEAR (comp.runtime().getGainReductionDb(), -6.0f, 1.0e-3f);
    }
}

TEST (SynthCompressorDevice, RatioOneAndDryLeaveTheInputAlone)
{
    for (const int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        Compressor ratioOne;
        ratioOne.set (ratioOne.device.getDetectorMode(), mode);
        ratioOne.set (ratioOne.device.getRatio(), 1.0f);
        EXPECT_NEAR (ratioOne.settleInBlocks ({ 0.9f, -0.5f }).left, 0.9f, 1.0e-5f);
        EXPECT_NEAR (ratioOne.settleInBlocks ({ 0.9f, -0.5f }).right, -0.5f, 1.0e-5f);

        Compressor dry;
        dry.set (dry.device.getDetectorMode(), mode);
        dry.set (dry.device.getDryWet().generic, 0.0f);
        // A dry/wet of 0 must return the input bit-exact, not just close.
        EXPECT_EQ (dry.settleInBlocks ({ 0.9f, -0.5f }), (Frame { 0.9f, -0.5f }));
    }
}

TEST (SynthCompressorDevice, TimeCoefficientsAndTheirZeroGuard)
{
    Compressor comp;
    comp.block();
    EXPECT_NEAR (comp.runtime().getAttackCoefficient(), 0.979389f, 1.0e-6f);
    EXPECT_FLOAT_EQ (comp.runtime().getReleaseCoefficient(), (float) std::exp (-0.9996723408132061 / 4800.0));

    // Zero attack must give a coefficient of exactly 0, not a division by a zero time.
    comp.set (comp.device.getAttack(), 0.0f);
    comp.block();
    EXPECT_EQ (comp.runtime().getAttackCoefficient(), 0.0f);

    // An instant attack reaches the full reduction on the first loud sample.
    comp.sample ({ 1.0f, 1.0f });
    // With coefficient 0, the envelope takes the whole 6 dB on one sample.
    EXPECT_NEAR (comp.runtime().getGainReductionDb(), -6.0f, 1.0e-4f);
}

TEST (SynthCompressorDevice, ManualMakeUpMultipliesTheAutomaticOne)
{
    Compressor comp;
    comp.set (comp.device.getMakeUpGain(), 6.0f);
    // A manual +6 dB adds to the automatic make-up: -6 + 3 + 6 = +3 dB ≈ 1.413. With the automatic
    // make-up off, -6 + 6 = 0 dB, giving 1.0.
    EXPECT_NEAR (comp.settleInBlocks ({ 1.0f, 1.0f }).left, std::pow (10.0f, 3.0f / 20.0f), 1.0e-4f);

    comp.set (comp.device.getAutoMakeUp(), false);
    EXPECT_NEAR (comp.settleInBlocks ({ 1.0f, 1.0f }).left, 1.0f, 1.0e-4f);
}

TEST (SynthCompressorDevice, SideChainDetectsOnTheSecondInput)
{
    const Frame main { 0.25f, 0.25f };

    Compressor loud (9001);
    // Detection follows the side-chain at 1.0, so the 0.25 main input gets the same net -3 dB:
    // about 0.177.
    EXPECT_NEAR (loud.settleInBlocks (main, { 1.0f, 1.0f }).left, 0.25f * minus3Db, 1.0e-4f);

    // A silent side-chain leaves only the automatic make-up, and with it off nothing at all.
    Compressor silent (9001);
    // No detection leaves +3 dB of make-up: 0.25 / 0.708 ≈ 0.353.
    EXPECT_NEAR (silent.settleInBlocks (main).left, 0.25f / minus3Db, 1.0e-4f);
    silent.set (silent.device.getAutoMakeUp(), false);
    EXPECT_NEAR (silent.settleInBlocks (main).left, 0.25f, 1.0e-5f);

    // The side-chain's accumulators are consumed too.
    EXPECT_EQ (silent.input (1), Frame {});
}

TEST (SynthCompressorDevice, OffGlidesToTheDryInput)
{
    Compressor comp;
    const Frame in { 1.0f, 1.0f };
    comp.settleInBlocks (in);

    comp.set (comp.device.getOn(), false);
    comp.block();
    // Switching off glides linearly by 1102.5/48000 ≈ 0.023 of the distance per sample, about 43.5
    // samples in all. The first sample moves from 0.708 that fraction toward the dry 1.0, and the
    // settled output is the dry input.
    const float step = 1102.5f / 48000.0f;
    EXPECT_NEAR (comp.sample (in).left, minus3Db + (1.0f - minus3Db) * step, 1.0e-5f);
    EXPECT_NEAR (comp.settleInBlocks (in).left, 1.0f, 1.0e-6f);
}
} // namespace tarvex::test
