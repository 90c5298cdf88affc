/*
 * Checks the handshake on the meter block that compressor and gate device models share with their
 * runtime units. A request is pending from the start. The first block clears it and collects the
 * minimum gain and the input and output peaks, and the block after that sets metersUpdated. Once
 * the reader clears the block, nothing is written until meterRequest is set again. A unit bound to
 * a voice that is not the displayed one leaves the request pending and the block untouched.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "catalogue/dynamics/DataModelGateDevice.h"
#include "runtime/VoiceContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
// Takes the compressor's block if the model is a compressor; otherwise the reference cast to the
// gate model throws std::bad_cast for any other type.
DynamicsMeterBlock& metersOf (DataModelDeviceBase& device)
{
    if (auto* comp = dynamic_cast<DataModelCompressorDevice*> (&device))
        return comp->meters;

    return dynamic_cast<DataModelGateDevice&> (device).meters;
}

// One block of a steady input of level x, on both inputs; returns the last output's left sample.
float runBlock (RuntimeDevice<>& device, float x)
{
    // block() comes before the 64 samples, so meter values read afterwards come from the block
    // that just ran.
    device.block();
    Frame out;
    for (int i = 0; i < 64; ++i)
        out = device.sample ({ x, x }, { x, x });
    return out.left;
}
} // namespace

TEST (DynamicsMeterHandshake, TheFirstBlockIsCollectedAndReportedAtTheNextUpdateOnly)
{
    for (const int typeId : { 9000, 9001, 9010, 9011 })
    {
        SCOPED_TRACE (typeId);
        RuntimeDevice<> device (typeId);
        auto& meters = metersOf (device.device);
        const bool gate = typeId >= 9010;

        // Gates open at 0.5 (-6 dB above -18); compressors reduce it while their make-up is there
        // at once, so their output peaks on the first samples.
        const float out = runBlock (device, 0.5f);
        EXPECT_FALSE (meters.meterRequest);
        EXPECT_FALSE (meters.metersUpdated);
        // Default thresholds: -18 dB for gates, -12 dB for compressors.
        EXPECT_EQ (meters.meterThresholdDb, gate ? -18.0f : -12.0f);
        EXPECT_LT (meters.meterMinGain, 1.0f);
        EXPECT_EQ (meters.meterInputPeak, 0.5f);
        EXPECT_GE (meters.meterOutputPeak, std::abs (out));
        // The compressor bound allows the make-up to lift the first samples above the input before
        // the reduction catches up.
        EXPECT_LE (meters.meterOutputPeak, gate ? 0.5f : 0.5f * 1.5f);

        runBlock (device, 0.9f);
        EXPECT_TRUE (meters.metersUpdated);
        // A peak below 0.9 shows the values still come from the first block at 0.5.
        EXPECT_LT (meters.meterOutputPeak, 0.9f) << "the second block was not collected";

        // Until a reader asks again nothing is written.
        meters.meterMinGain = 1.0f;
        meters.metersUpdated = false;
        runBlock (device, 0.9f);
        runBlock (device, 0.9f);
        EXPECT_EQ (meters.meterMinGain, 1.0f);
        EXPECT_FALSE (meters.metersUpdated);

        // Re-arming: the next block consumes the request and collects, and the block after it
        // reports.
        meters.meterRequest = true;
        runBlock (device, 0.9f);
        EXPECT_FALSE (meters.meterRequest);
        EXPECT_LT (meters.meterMinGain, 1.0f);
        runBlock (device, 0.9f);
        EXPECT_TRUE (meters.metersUpdated);
    }
}

TEST (DynamicsMeterHandshake, OtherVoicesLeaveTheBlockAlone)
{
    for (const int typeId : { 9000, 9010 })
    {
        SCOPED_TRACE (typeId);
        RuntimeDevice<> device (typeId);
        VoiceContext voice;
        // While this voice is not the displayed one, two blocks must leave the request pending and
        // the minimum gain at 1.0.
        device.unit->bind (device.context, &voice, 1);

        runBlock (device, 0.5f);
        runBlock (device, 0.5f);
        auto& meters = metersOf (device.device);
        EXPECT_TRUE (meters.meterRequest);
        EXPECT_FALSE (meters.metersUpdated);
        EXPECT_EQ (meters.meterMinGain, 1.0f);

        voice.isDisplayedVoice = true;
        runBlock (device, 0.5f);
        EXPECT_FALSE (meters.meterRequest);
        EXPECT_LT (meters.meterMinGain, 1.0f);
    }
}
} // namespace tarvex::test
