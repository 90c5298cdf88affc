/*
 * Tests SynthGateDevice through the runtime fixture: settled levels against threshold and ratio,
 * hold length in samples, the detector and gain coefficients, the side-chain type with nothing
 * connected, and the glide when switched off. Below the threshold, the rows show the gain falling
 * by (level − threshold) · (ratio − 1) dB. At ratio 1 the gate never closes, and at the threshold
 * exactly it stays open. Type 9011 detects on input 1 and 9010 on the main input.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/dynamics/DataModelGateDevice.h"
#include "units/dynamics/SynthGateDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
struct Gate : RuntimeDevice<DataModelGateDevice>
{
    explicit Gate (int typeId = 9010, double rate = 48000.0) : RuntimeDevice (typeId, rate) {}

    // Downcasts the generic unit to reach the gate's getters; another unit type makes the cast
    // throw.
    SynthGateDevice& runtime() { return dynamic_cast<SynthGateDevice&> (*unit); }
};

// Converts decibels to amplitude: -30 dB becomes about 0.0316.
float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace

TEST (SynthGateDevice, SteadyLevelsAgainstThresholdAndRatio)
{
    // For example, -30 dB in against -18 at ratio 2 falls 12 dB more, giving -42 dB ≈ 0.0079433.
    // At -40 dB and ratio 20 the drop is 22 · 19 = 418 dB, which reads as silence.
    struct Row
    {
        float threshold, ratio, input, expected, tolerance;
    };

    // Open, the gain envelope comes to rest within a few float steps of 1.
    const Row rows[] {
        { -18.0f, 20.0f, 0.5f, 0.5f, 1.0e-5f },                // above: open
        { -18.0f, 20.0f, 0.01f, 0.0f, 1.0e-9f },               // -40 dB: D = -418 dB, silence
        { -18.0f, 2.0f, dbToGain (-30.0f), 0.0079433f, 2.0e-6f }, // D = -12 dB
        { -18.0f, 1.0f, 0.01f, 0.01f, 1.0e-7f },               // ratio 1 never closes
        { 0.0f, 20.0f, 1.0f, 1.0f, 1.0e-5f },                  // exactly at the threshold: open
        { -60.0f, 20.0f, 0.0f, 0.0f, 0.0f },                   // silence stays silence
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.threshold) + " dB, ratio " + juce::String (row.ratio) + ", in " + juce::String (row.input));
        Gate gate;
        gate.set (gate.device.getThreshold().generic, row.threshold);
        gate.set (gate.device.getRatio(), row.ratio);

        const auto out = gate.settleInBlocks ({ row.input, row.input });
        EXPECT_NEAR (out.left, row.expected, row.tolerance);
        EXPECT_NEAR (out.right, row.expected, row.tolerance);
    }
}

TEST (SynthGateDevice, HoldKeepsTheGateOpenForItsLengthInSamplesBelowTheThreshold)
{
    struct Row
    {
        double rate;
        float hold;
        int samples;
    };

    // The hold length is the time times the rate in whole samples: 0.001 s is 48 at 48 kHz, 44 at
    // 44.1 kHz, and 0.01 s is 480.
    for (const auto& row : { Row { 48000.0, 0.0f, 0 }, Row { 48000.0, 0.001f, 48 }, Row { 44100.0, 0.001f, 44 },
                             Row { 48000.0, 0.01f, 480 } })
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, hold " + juce::String (row.hold));

        // The side-chain opens and then leaves the gate; the main input shows its gain.
        Gate gate (9011, row.rate);
        gate.set (gate.device.getHold(), row.hold);
        // Twenty blocks with both inputs at 0.5 open the gate. Later samples leave the side-chain
        // silent, so only the detector falls.
        const float open = gate.settleInBlocks ({ 0.5f, 0.5f }, { 0.5f, 0.5f }, 20).left;
        ASSERT_EQ (gate.runtime().getHoldLength(), row.samples);
        ASSERT_NEAR (open, 0.5f, 1.0e-5f);

        // Samples are skipped while the detector is still at or above -18 dB. Counting then runs
        // until the output first differs from the open value, which measures the hold.
        int belowAndOpen = 0;
        for (int i = 0; i < 4800; ++i)
        {
            const auto out = gate.sample ({ 0.5f, 0.5f });
            if (gate.runtime().getLevelEnvelopeDb() >= -18.0f)
                continue;

            if (out.left != open)
                break;

            ++belowAndOpen;
        }

        EXPECT_EQ (belowAndOpen, row.samples);
    }
}

TEST (SynthGateDevice, Coefficients)
{
    Gate gate;
    gate.block();
    // At 48 kHz the detector release is exp(-19.99…/48000), matched to 1e-7.
    EXPECT_NEAR (gate.runtime().getDetectorReleaseCoefficient(), 0.9995836f, 1.0e-7f);
    EXPECT_EQ (SynthGateDevice::detectorReleaseCoefficient (48000.0), (float) std::exp (-19.99344651833855 / 48000.0));
    EXPECT_NEAR (gate.runtime().getGainAttackCoefficient(), 0.979389f, 1.0e-6f);

    gate.set (gate.device.getAttack(), 0.0f);
    gate.block();
    EXPECT_EQ (gate.runtime().getGainAttackCoefficient(), 0.0f);

    // The detector falls by its coefficient per sample, in dB, once its Hilbert pair has rung out
    // (time constant about 800 samples) and before it has reached -100 dB (about 2400).
    gate.settleInBlocks ({ 0.5f, 0.5f }, {}, 2);
    gate.settleInBlocks ({}, {}, 42);
    ASSERT_GT (gate.runtime().getLevelEnvelopeDb(), -99.999f);
    const float before = gate.runtime().getLevelEnvelopeDb();
    gate.sample ({});
    const float k = gate.runtime().getDetectorReleaseCoefficient();
    EXPECT_NEAR (gate.runtime().getLevelEnvelopeDb(), (before + 100.0f) * k - 100.0f, 1.0e-3f);
}

TEST (SynthGateDevice, SideChainWithNothingConnectedCloses)
{
    Gate gate (9011);
    // With nothing on the side-chain the gate closes, and the side-chain input is still consumed.
    EXPECT_NEAR (gate.settleInBlocks ({ 0.5f, 0.5f }).left, 0.0f, 1.0e-9f);
    EXPECT_EQ (gate.input (1), Frame {});
}

TEST (SynthGateDevice, OffGlidesToTheInputWhileTheDetectorRuns)
{
    Gate gate;
    const Frame quiet { 0.01f, 0.01f };
    // 0.01 is -40 dB, far enough below -18 to close fully.
    EXPECT_NEAR (gate.settleInBlocks (quiet).left, 0.0f, 1.0e-9f);

    gate.set (gate.device.getOn(), false);
    gate.block();
    // The first sample after switching off moves from 0 by one glide step: 0.01 · 0.023.
    const float step = 1102.5f / 48000.0f;
    EXPECT_NEAR (gate.sample (quiet).left, 0.01f * step, 1.0e-7f);
    EXPECT_NEAR (gate.settleInBlocks (quiet).left, 0.01f, 1.0e-8f);

    // The detector keeps running while off, and its gain stays closed even though the output is
    // the dry input.
    EXPECT_NEAR (gate.runtime().getLevelEnvelopeDb(), -40.0f, 0.01f);
    EXPECT_NEAR (gate.runtime().getGain(), 0.0f, 1.0e-9f);
}
} // namespace tarvex::test
