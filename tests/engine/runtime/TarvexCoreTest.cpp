#include "EngineFixtures.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace TC = tarvexlib::TarvexCore;

namespace
{
float levelOf (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getSample (0, buffer.getNumSamples() - 1);
}
} // namespace

TEST (TarvexCore, OutputFollowsTheHostsControlSource)
{
    Engine engine;
    ASSERT_TRUE (engine.load (SmallDocument {}));

    const int gainTarget = TC::findModTargetIndex (engine.holder, TC::findDeviceIndex (engine.holder, "Gain"), "gain");
    ASSERT_GE (gainTarget, 0);
    const int control = TC::addMacroControl (engine.holder, gainTarget);
    ASSERT_GE (control, 0);

    // Nothing before prepare and a take-over.
    EXPECT_EQ (engine.block().getMagnitude (0, 512), 0.0f);

    engine.prepare();
    ASSERT_TRUE (TC::setMacroValue (engine.holder, control, 0.25f));
    ASSERT_TRUE (engine.renderUntilPlaying());

    for (const float value : { 0.25f, 0.75f, 0.5f })
    {
        ASSERT_TRUE (TC::setMacroValue (engine.holder, control, value));

        for (int i = 0; i < 40; ++i)
            engine.block();

        const auto out = engine.block (512, 0.5f);
        EXPECT_NEAR (levelOf (out), 0.5f * value, 1.0e-4f) << value;
        EXPECT_NEAR (out.getSample (1, 100), 0.5f * value, 1.0e-4f) << value;
    }
}
} // namespace tarvex::test
