/*
 * Checks how the device and modulation-source bases hand their per-block values to document-owned
 * storage. The device copies its port peaks into a DevicePortMeters block, raises only the ports
 * that block counts, keeps any larger peak already stored, and then zeroes the peaks it handed
 * over. The modulation source writes its first modulation output to the float or atomic float it
 * was given. Both bases are driven through the command table's publish slot and through a direct
 * publish() call.
 */
#include "runtime/SynthDeviceBase.h"
#include "runtime/SynthModSourceBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
    // The bases only keep the document unit's address, so any storage stands in for it here.
    alignas (16) std::byte documentStorage[64];
    DataModelUnitBase& documentStandIn() { return *reinterpret_cast<DataModelUnitBase*> (documentStorage); }
} // namespace

// Input port 0 stores 0.5 over an empty meter, while output port 0 keeps its stored 0.9 over the
// device's 0.4. Port 1 lies outside the counts of 1, so it stays 0 on the meter and keeps 0.7 and
// 0.3 on the device.
TEST (SynthDeviceBase, PublishRaisesOnlyTheTypesPortsAndKeepsLargerDocumentPeaks)
{
    DevicePortMeters meters;
    meters.numInputs = 1;
    meters.numOutputs = 1;
    meters.outputPeaks[0] = 0.9f;

    SynthDeviceBase device (documentStandIn(), meters);
    EXPECT_EQ (device.documentUnit, &documentStandIn());
    device.inputPeaks = { 0.5f, 0.7f };
    device.outputPeaks = { 0.4f, 0.3f };

    // Goes through the table slot with the instance pointer and a null argument, so publish must
    // not read its argument.
    device.commands[CommandIndex::publish] (device.getInstanceData(), nullptr);

    EXPECT_EQ (meters.inputPeaks[0].load(), 0.5f);
    EXPECT_EQ (meters.outputPeaks[0].load(), 0.9f) << "a larger document peak survives";
    EXPECT_EQ (meters.inputPeaks[1].load(), 0.0f);
    EXPECT_EQ (meters.outputPeaks[1].load(), 0.0f);

    // Handed-over peaks are zeroed, so the next block's peak starts from 0.
    EXPECT_EQ (device.inputPeaks[0], 0.0f);
    EXPECT_EQ (device.outputPeaks[0], 0.0f);
    EXPECT_EQ (device.inputPeaks[1], 0.7f) << "ports beyond the type's count are left alone";
    EXPECT_EQ (device.outputPeaks[1], 0.3f);

    // The reader takes a peak and the meter starts again.
    EXPECT_EQ (meters.takeOutputPeak (0), 0.9f);
    // Taking a peak leaves 0 behind, so a second take reads 0 until the device publishes again.
    EXPECT_EQ (meters.takeOutputPeak (0), 0.0f);
    device.outputPeaks[0] = 0.2f;
    // With the meter at 0, the new 0.2 is larger and replaces it.
    device.publish();
    EXPECT_EQ (meters.takeOutputPeak (0), 0.2f);
}

TEST (SynthDeviceBase, PortCountsBeyondTheMeterBlockAreCut)
{
    DevicePortMeters meters;
    meters.numInputs = 8;
    // A negative count publishes no outputs, so outputPeaks[0] keeps its 0.5 below.
    meters.numOutputs = -1;

    SynthDeviceBase device (documentStandIn(), meters);
    device.inputPeaks.fill (0.5f);
    device.outputPeaks.fill (0.5f);
    device.publish();

    for (const auto& peak : meters.inputPeaks)
        EXPECT_EQ (peak.load(), 0.5f);
    // Index 6 lies beyond the meter block, so the device keeps that peak instead of clearing it.
    EXPECT_EQ (device.inputPeaks[6], 0.5f);
    EXPECT_EQ (device.outputPeaks[0], 0.5f);
}

TEST (SynthModSourceBase, PublishHandsModulationOutputOneToTheDocument)
{
    std::atomic<float> published { 0.0f };
    SynthModSourceBase source (documentStandIn(), published);
    // Only element 0 is handed over, so the 0.25 in slot 1 must not reach the document.
    source.modulationOutputs = { 0.625f, 0.25f, 0.0f, 0.0f };
    source.commands[CommandIndex::publish] (source.getInstanceData(), nullptr);
    EXPECT_EQ (published.load(), 0.625f);

    float plain = 0.0f;
    // The same base also accepts a plain float as its destination.
    SynthModSourceBase plainSource (documentStandIn(), plain);
    plainSource.modulationOutputs[0] = -0.5f;
    plainSource.publish();
    EXPECT_EQ (plain, -0.5f);
}
} // namespace tarvex::test
