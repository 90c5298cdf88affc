/*
 * Checks how a fixed delay unit rounds the delay time to whole samples, the length of its buffer,
 * its impulse response and that resetState empties the line. Each table row builds a fresh device
 * at its own sample rate and sets time and on. It runs one block so the values reach the unit,
 * then reads the unit's state and its response.
 */
#include "DelayTestSupport.h"

#include "catalogue/delays/DataModelFixedDelayDevice.h"
#include "units/delays/SynthFixedDelayDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (SynthFixedDelayDevice, DelaysByWholeSamplesUpToOneSecond)
{
    struct Row
    {
        float ms;
        double rate;
        bool on;
        int delay, bufferLength;
    };

    // Buffer lengths are one second at the rate plus 1024, e.g. 48000 + 1024 = 49024. 0.0104 ms at
    // 48 kHz is 0.4992 samples and rounds to 0, and 1000 ms at 44100.5 Hz rounds to even 44100.
    // Switched off, the delay is 0.
    const Row rows[] {
        { 10.0f, 48000.0, true, 480, 49024 },
        { 0.0f, 48000.0, true, 0, 49024 },
        { 1000.0f, 48000.0, true, 48000, 49024 },
        { 250.0f, 48000.0, false, 0, 49024 },
        { 1000.0f, 44100.5, true, 44100, 45124 }, // round half to even
        { 0.0104f, 48000.0, true, 0, 49024 },
        { 1000.0f, 64000.0, true, 64000, 65024 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.ms << " ms at " << row.rate << (row.on ? "" : ", off"));
        RuntimeDevice<DataModelFixedDelayDevice> fixed (5200, row.rate);
        fixed.set (fixed.device.getDelayTime(), row.ms);
        fixed.set (fixed.device.getOn(), row.on);
        fixed.block();

        const auto& unit = dynamic_cast<SynthFixedDelayDevice&> (*fixed.unit);
        EXPECT_EQ (unit.getBufferLength(), row.bufferLength);
        EXPECT_EQ (unit.getDelaySamples(), row.delay);

        // Two samples past the delay are enough to show the impulse appearing once, at its input
        // level, on each channel.
        const auto response = impulseResponse (fixed, row.delay + 2, { 0.5f, -0.25f });
        EXPECT_EQ (nonZero (response, true), (std::vector<std::pair<int, float>> { { row.delay, 0.5f } }));
        EXPECT_EQ (nonZero (response, false), (std::vector<std::pair<int, float>> { { row.delay, -0.25f } }));
    }
}

TEST (SynthFixedDelayDevice, ResetClearsTheLine)
{
    RuntimeDevice<DataModelFixedDelayDevice> fixed (5200);
    fixed.set (fixed.device.getDelayTime(), 1.0f);
    fixed.block();

    // One full-scale frame enters the 1 ms line (48 samples) before resetState, so any leftover
    // would show within the next 100 samples.
    fixed.sample ({ 1.0f, 1.0f });
    runCommand (*fixed.unit, CommandIndex::resetState);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (fixed.sample ({}), Frame {}) << i;
}
} // namespace tarvex::test
