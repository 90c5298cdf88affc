#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/routing/DataModelPanningDevice.h"
#include "units/routing/SynthPanningDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct Panning : RuntimeDevice<DataModelPanningDevice>
{
    Panning() : RuntimeDevice (1510) {}

    // Sets the values and starts over, so the smoothers land on them at the first sample.
    void settings (int law, float pan, float width = 1.0f, bool compensate = true)
    {
        set (device.getPanLaw(), law);
        set (device.getPan().generic, pan);
        set (device.getWidth().generic, width);
        set (device.getCompensation(), compensate);
        block();
        unit->clearIo();
    }

    // The gain of a left-only and of a right-only input.
    Frame gains()
    {
        const float l = sample ({ 1.0f, 0.0f }).left;
        const float r = sample ({ 0.0f, 1.0f }).right;
        return { l, r };
    }
};
} // namespace

TEST (SynthPanningDevice, CentreGainsOfEachLawWithAndWithoutCompensation)
{
    struct Row
    {
        int law;
        float without, with;
    };

    const Row rows[] { { 0, 1.0f, 1.0f }, { 1, 0.70710678f, 1.0f }, { 2, 0.5946036f, 1.0f }, { 3, 0.5f, 1.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.law);
        Panning panning;
        panning.settings (row.law, 0.0f, 1.0f, false);
        const auto plain = panning.gains();
        EXPECT_NEAR (plain.left, row.without, 1.0e-5f);
        EXPECT_NEAR (plain.right, row.without, 1.0e-5f);

        panning.settings (row.law, 0.0f, 1.0f, true);
        const auto compensated = panning.gains();
        EXPECT_NEAR (compensated.left, row.with, 1.0e-5f);
        EXPECT_NEAR (compensated.right, row.with, 1.0e-5f);
    }
}

TEST (SynthPanningDevice, HardPanningAndWidth)
{
    Panning panning;

    // Balance fully right: the right channel passes unchanged, the left is silent.
    panning.settings (0, 1.0f);
    EXPECT_EQ (panning.sample ({ 0.3f, -0.7f }), (Frame { 0.0f, -0.7f }));
    panning.settings (0, 0.0f);
    EXPECT_EQ (panning.sample ({ 0.3f, -0.7f }), (Frame { 0.3f, -0.7f }));

    // Sine/cosine fully left: everything on the left, at 2C with compensation.
    panning.settings (1, -1.0f);
    const auto left = panning.sample ({ 0.5f, 0.0f });
    EXPECT_NEAR (left.left, 0.5f * 1.41421356f, 1.0e-5f);
    EXPECT_NEAR (left.right, 0.0f, 1.0e-7f);

    // Width 0: the mono sum on both sides, then the law (linear: half of it at the centre, 2C = 1).
    panning.settings (3, 0.0f, 0.0f, true);
    EXPECT_EQ (panning.sample ({ 0.75f, 0.25f }), (Frame { 0.5f, 0.5f }));
}

TEST (SynthPanningDevice, LawSwitchesPerBlockAndCompensationGlides)
{
    Panning panning;
    panning.settings (3, 0.0f, 1.0f, true);
    EXPECT_NEAR (panning.sample ({ 1.0f, 0.0f }).left, 1.0f, 1.0e-6f);

    // Compensation off glides (speed 2) towards 0.5, rather than jumping.
    panning.set (panning.device.getCompensation(), false);
    panning.block();
    const float next = panning.sample ({ 1.0f, 0.0f }).left;
    EXPECT_LT (next, 1.0f);
    EXPECT_GT (next, 0.6f);
    for (int n = 0; n < 48000; ++n)
        panning.sample ({});
    EXPECT_NEAR (panning.sample ({ 1.0f, 0.0f }).left, 0.5f, 1.0e-4f);

    // A law outside the list keeps the last one chosen: after construction sine/cosine with C = 1,
    // which alone gives 2 cos (pi / 8) = 1.8478 at pan -0.5 (the other laws 1, 1.66 and 1.5).
    Panning fresh;
    fresh.set (fresh.device.getPan().generic, -0.5f);
    fresh.device.getPanLaw().committedValue = 9; // beyond what a commit would let through
    fresh.block();
    fresh.unit->clearIo();
    EXPECT_NEAR (fresh.sample ({ 1.0f, 0.0f }).left, 1.8477590f, 1.0e-5f);

    // Off copies the input.
    panning.set (panning.device.getOn(), false);
    panning.settings (1, 1.0f, 0.0f);
    EXPECT_EQ (panning.sample ({ 0.3f, -0.7f }), (Frame { 0.3f, -0.7f }));
}
} // namespace tarvex::test
