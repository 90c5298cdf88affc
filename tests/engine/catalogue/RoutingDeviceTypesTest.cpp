/*
 * Checks the routing device types the factory makes: their stored parameters after the shared
 * tags, type id, flags, zero latency, port codes and the runtime unit each creates. Local helpers
 * do the supporting work. DeviceDocument places a factory device under a TestRoot and can run a
 * commit pass with the playing gates closed. deviceOf casts a factory device to its class while a
 * holder keeps it alive. Two helpers read the connection code of each of the eight ports, and
 * parameterTags strips the shared leading tags.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/DataModelEnvelopeFollowerInputDevice.h"
#include "catalogue/DataModelStereoChannelDevices.h"
#include "catalogue/DeviceFactory.h"
#include "datamodel/DataModelIds.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

#include <array>

namespace tarvex::test
{
namespace
{
using Ports = std::array<int, 8>;

// A device of the factory below a root whose silenced gate the test opens and closes.
struct DeviceDocument
{
    // The device is created in the initializer, and the body then attaches it to the root.
    explicit DeviceDocument (int typeId) : device (createDevice (typeId, emptyTree()))
    {
        // The steps run in order: add the device, build the value tree, append it under top (index
        // -1), then commit once so every value starts out committed.
        root.addChild (device.get());
        root.createValueTree();
        root.attachToTree (top, -1);
        root.commitChanges (true);
    }

    // A value pass while the engine plays: gated values wait.
    void commitWhilePlaying()
    {
        // Both gates are closed before the commit, so values gated on silence or on an inactive
        // audition stay pending.
        root.gateOpen[CommitGate::silenced] = false;
        root.gateOpen[CommitGate::auditionInactive] = false;
        root.commitChanges (false);
    }

    juce::ValueTree top { "Tarvex" };
    TestRoot root;
    DataModelDeviceBase::Ptr device;
};

// The holder takes ownership; the returned reference is valid only while the holder keeps the
// device. A type id of another class throws std::bad_cast.
template <typename Device>
Device& deviceOf (int typeId, DataModelDeviceBase::Ptr& holder)
{
    holder = createDevice (typeId, emptyTree());
    return dynamic_cast<Device&> (*holder);
}

Ports inputConnections (const DataModelUnitBase& unit)
{
    // Ports are zero-filled first, so unconnected ports compare as zero.
    Ports codes {};
    for (int port = 0; port < 8; ++port)
        codes[(size_t) port] = unit.getInputConnection (port);
    return codes;
}

Ports outputConnections (const DataModelUnitBase& unit)
{
    Ports codes {};
    for (int port = 0; port < 8; ++port)
        codes[(size_t) port] = unit.getOutputConnection (port);
    return codes;
}

juce::StringArray parameterTags (const DataModelDeviceBase& device)
{
    auto tags = childTags (device);
    // Seven leading children are dropped, so a type with no parameters of its own gives an empty
    // list.
    tags.removeRange (0, 7); // "name", "uuid", the layout and "on"
    return tags;
}
} // namespace

TEST (RoutingDeviceTypes, EachTypeHasItsParametersFlagsAndConnections)
{
    struct Row
    {
        int typeId;
        juce::StringArray parameters;
        bool resettable, blockUpdate, liveOn;
        Ports inputs, outputs;
    };

    // The two port lists are read position by position, e.g. 1110 expects output code 1 on port 0
    // and 9 on port 1.
    const Row rows[] {
        { 1000, {}, false, false, false, { 7 }, { 1 } },
        { 1010, {}, false, false, false, { 8 }, { 1 } },
        { 1100, {}, false, false, false, { 1 }, { 7 } },
        { 1110, { "tapidx", "muteout" }, false, true, false, { 1 }, { 1, 9 } },
        { 7000, {}, false, false, false, { 1 }, { 1, 2 } },
        { 7010, {}, false, false, false, { 1, 2 }, { 1 } },
        { 7020, {}, false, false, false, { 1 }, { 1 } },
        { 7030, {}, false, false, false, { 1 }, { 1 } },
        { 7100, { "swapc" }, false, true, false, { 1 }, { 1, 2 } },
        { 7110, { "swapc" }, false, true, false, { 1, 2 }, { 1 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);

        // The factory's device carries the type record of the id it was asked for.
        EXPECT_EQ (device->typeInfo.typeId, row.typeId);
        EXPECT_EQ (parameterTags (*device), row.parameters);
        EXPECT_EQ (device->getLatencyMs(), 0.0);
        EXPECT_FALSE (device->isSharedAcrossVoices());

        EXPECT_EQ (device->hasResettableState(), row.resettable);
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey() || device->receivesTempo());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        EXPECT_EQ (device->getOn().getCommitGates().empty(), row.liveOn);

        EXPECT_EQ (inputConnections (*device), row.inputs);
        EXPECT_EQ (outputConnections (*device), row.outputs);

        // The runtime unit reads this device.
        const auto unit = device->createSynthUnit();
        ASSERT_NE (unit, nullptr);
        // The reference cast throws if the unit is not a SynthDeviceBase, which fails the test.
        EXPECT_EQ (dynamic_cast<SynthDeviceBase&> (*unit).documentUnit, device.get());
    }
}

} // namespace tarvex::test
