/*
 * Checks the shift delay unit: its line length and the five-second hold on long synced times, its
 * saturator curve, the frequency shift of repeated tones, ping-pong routing, the dry/wet crossfade
 * and the clearing of the line on a stereo mode change. Responses are judged by channel energy
 * over sample ranges, using the local energy helper, rather than by exact samples.
 */
#include "DelayTestSupport.h"

#include "catalogue/delays/DataModelShiftDelayDevice.h"
#include "units/delays/SynthShiftDelayDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// wetOnly sets the delay and a fully wet mix, then runs one block so the unit reads them.
struct ShiftDelay : RuntimeDevice<DataModelShiftDelayDevice>
{
    explicit ShiftDelay (double rate = 48000.0) : RuntimeDevice (5010, rate) {}

    SynthShiftDelayDevice& shift() { return dynamic_cast<SynthShiftDelayDevice&> (*unit); }

    void wetOnly (float seconds)
    {
        setDuration (device.getDelayTime(), seconds);
        set (device.getDryWet().generic, 1.0f);
        block();
    }
};

// The energy of one channel of a response between two sample indices.
float energy (const std::vector<Frame>& response, bool left, int from, int to)
{
    // Sum of squares over [from, to); the caller keeps both bounds inside the response.
    float sum = 0.0f;
    for (int i = from; i < to; ++i)
        sum += left ? response[(size_t) i].left * response[(size_t) i].left : response[(size_t) i].right * response[(size_t) i].right;
    return sum;
}
} // namespace

TEST (SynthShiftDelayDevice, LineHoldsFiveSecondsAndTheTimeIsHeldThere)
{
    // 5 × 44100 + 1024 = 221524 and 5 × 48000 + 1024 = 241024.
    EXPECT_EQ (ShiftDelay (44100.0).shift().getLineLength(), 221524);

    ShiftDelay shift;
    EXPECT_EQ (shift.shift().getLineLength(), 241024);

    shift.set (shift.device.getDryWet().generic, 1.0f);
    setSyncedDuration (shift.device.getDelayTime(), 32); // 64 s at 120 bpm
    shift.block();

    const auto response = impulseResponse (shift, 241000);
    // With the delay held at 240000 samples, nothing sounds before 239990, and the repeat falls in
    // the last 1010 samples.
    EXPECT_LT (energy (response, true, 0, 239990), 1.0e-10f);
    EXPECT_GT (energy (response, true, 239990, 241000), 0.1f) << "the repeat arrives at 5 s";
}

TEST (SynthShiftDelayDevice, SaturatorFollowsTwiceTanhOfHalf)
{
    EXPECT_NEAR (SynthShiftDelayDevice::saturate (2.0f), 1.52319f, 1.0e-5f);
    EXPECT_NEAR (SynthShiftDelayDevice::saturate (2.0f), 2.0f * std::tanh (1.0f), 1.0e-5f);
    // 2 tanh (x / 2) has slope 1 at 0 and levels off at ±2.
    EXPECT_NEAR (SynthShiftDelayDevice::saturate (1.0e-4f) / 1.0e-4f, 1.0f, 1.0e-6f) << "slope 1 at 0";
    EXPECT_EQ (SynthShiftDelayDevice::saturate (0.0f), 0.0f);

    for (float v = -6.0f; v <= 6.0f; v += 0.25f)
        EXPECT_NEAR (SynthShiftDelayDevice::saturate (v), 2.0f * std::tanh (v * 0.5f), 5.0e-4f) << v;
}

TEST (SynthShiftDelayDevice, ShiftMovesTheRepeatsOfAToneByItsFrequency)
{
    for (const float shiftHz : { 100.0f, -100.0f })
    {
        SCOPED_TRACE (shiftHz);
        ShiftDelay shift;
        shift.set (shift.device.getShift().generic, shiftHz);
        shift.wetOnly (0.01f);

        std::vector<float> out;
        for (int i = 0; i < 24000; ++i)
        {
            // A 1 kHz sine at amplitude 0.5. The first 4800 samples are dropped, so measuring
            // starts well after the 480-sample delay.
            const float x = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 48000.0f);
            const float y = shift.sample ({ x, x }).left;
            if (i >= 4800)
                out.push_back (y);
        }

        // The repeats keep the input's 0.5 level but sit at 1000 + shift Hz. The original tone and
        // its mirror on the other side stay below 0.01, so a single sideband remains.
        EXPECT_NEAR (toneLevel (out, 1000.0 + shiftHz, 48000.0), 0.5, 0.02);
        EXPECT_LT (toneLevel (out, 1000.0, 48000.0), 0.01);
        EXPECT_LT (toneLevel (out, 1000.0 - shiftHz, 48000.0), 0.01);
    }
}

TEST (SynthShiftDelayDevice, PingPongRepeatsLeftThenRightThenStops)
{
    ShiftDelay shift;
    shift.set (shift.device.getStereoMode(), 1);
    shift.wetOnly (0.05f);

    // d is the 0.05 s delay in samples at 48 kHz.
    constexpr int d = 2400;
    const auto response = impulseResponse (shift, 5 * d);
    const float first = energy (response, true, d, 2 * d);
    const float second = energy (response, false, 2 * d, 3 * d);

    EXPECT_GT (first, 0.5f);
    EXPECT_NEAR (second, first, 0.2f * first);
    // The left carries the first repeat in [d, 2d), and the right carries the second in [2d, 3d)
    // at a similar energy. Each side is near silent elsewhere.
    EXPECT_EQ (energy (response, false, 0, 2 * d), 0.0f) << "the first repeat is on the left only";
    EXPECT_LT (energy (response, true, 2 * d, 5 * d), 1.0e-2f * first) << "no second repeat on the left";
    EXPECT_LT (energy (response, false, 3 * d, 5 * d), 1.0e-2f * first) << "nothing after the right repeat";
}

TEST (SynthShiftDelayDevice, DryWetCrossfadesWithBothAtFullLevelInTheMiddle)
{
    // Each row holds the mix amount, the expected dry level of the first sample, and whether the
    // 10 ms repeat carries energy. 0.5 keeps the dry at 1 and also has a repeat.
    for (const auto& [amount, dry, wetEnergy] : { std::tuple { 0.5f, 1.0f, true }, std::tuple { 0.0f, 1.0f, false }, std::tuple { 1.0f, 0.0f, true } })
    {
        SCOPED_TRACE (amount);
        ShiftDelay shift;
        setDuration (shift.device.getDelayTime(), 0.01f);
        shift.set (shift.device.getDryWet().generic, amount);
        shift.block();

        const auto response = impulseResponse (shift, 1000);
        EXPECT_NEAR (response[0].left, dry, 1.0e-6f);
        EXPECT_EQ (energy (response, true, 480, 1000) > 0.3f, wetEnergy);
    }
}

TEST (SynthShiftDelayDevice, StereoModeChangeClearsTheLineAtTheNextBlock)
{
    ShiftDelay shift;
    shift.wetOnly (0.01f);
    // An impulse fills the line first, so the silence that follows must come from the clear.
    impulseResponse (shift, 100);

    shift.set (shift.device.getStereoMode(), 1);
    shift.block();

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (shift.sample ({}), Frame {}) << i;
}
} // namespace tarvex::test
