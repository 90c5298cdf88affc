/*
 * Checks the routing and gain device types. A table compares each type's parameters, flags and
 * connection ids. Further tests cover the tap index, its range, clamping and how it moves the
 * mix-bus connection; the gates on tap and channel-swap switches; the gain-law choices shared by
 * the linear and exp gain devices; and which values commit while playing and which wait for a
 * silent commit. Devices come from the catalogue factory with empty trees, and typed references
 * point into holders that own them.
 */
#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/DeviceFactory.h"
#include "catalogue/gain/DataModelExpGainDevice.h"
#include "catalogue/gain/DataModelLinearGainDevice.h"
#include "catalogue/routing/DataModelEnvelopeFollowerInputDevice.h"
#include "catalogue/routing/DataModelEnvelopeFollowerOutputDevice.h"
#include "catalogue/routing/DataModelStereoChannelDevices.h"
#include "datamodel/DataModelIds.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

#include <array>

namespace tarvex::test
{
TEST (RoutingDeviceTypes, EachTypeHasItsParametersFlagsAndConnections)
{
    // inputs and outputs list the connection id on each port, in port order.
    struct Row
    {
        int typeId;
        juce::StringArray parameters;
        bool resettable, blockUpdate, liveOn;
        Ports inputs, outputs;
    };

    // Only 1120 (Tap Receive) has resettable state and an on switch that commits live. 1110, 1500,
    // 1501, 7100 and 7110 have update commands. With the default tap index 0, the tap send's
    // second output and the tap receive's input both use connection 9.
    const Row rows[] {
        { 1000, {}, false, false, false, { 7 }, { 1 } },
        { 1010, {}, false, false, false, { 8 }, { 1 } },
        { 1100, {}, false, false, false, { 1 }, { 7 } },
        { 1110, { "tapidx", "muteout" }, false, true, false, { 1 }, { 1, 9 } },
        { 1120, { "tapidx", "outgain", "dcfilter" }, true, false, true, { 9 }, { 1 } },
        { 1500, { "gaintpe", "smoothoff", "pinv", "gain" }, false, true, false, { 1 }, { 1 } },
        { 1501, { "gaintpe", "smoothoff", "pinv", "gain" }, false, true, false, { 1 }, { 1 } },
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

        EXPECT_EQ (device->typeInfo.typeId, row.typeId);
        EXPECT_EQ (parameterTags (*device), row.parameters);
        EXPECT_EQ (device->getLatencyMs(), 0.0);
        // No routing type is shared across voices, and none has latency.
        EXPECT_FALSE (device->isSharedAcrossVoices());

        EXPECT_EQ (device->hasResettableState(), row.resettable);
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        // No routing type takes notes, key or tempo. Every one publishes to the UI, clamps its
        // outputs and tracks output peaks.
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey() || device->receivesTempo());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        // Only 1120's on switch has no commit gates.
        EXPECT_EQ (device->getOn().getCommitGates().empty(), row.liveOn);

        EXPECT_EQ (inputConnections (*device), row.inputs);
        EXPECT_EQ (outputConnections (*device), row.outputs);

        // The runtime unit reads this device.
        const auto unit = device->createSynthUnit();
        ASSERT_NE (unit, nullptr);
        // The cast throws if the unit is not a SynthDeviceBase.
        EXPECT_EQ (dynamic_cast<SynthDeviceBase&> (*unit).documentUnit, device.get());
    }
}

TEST (RoutingDeviceTypes, TapIndexPicksTheMixBusAndIsClampedToFour)
{
    DataModelDeviceBase::Ptr sendHolder, receiveHolder;
    auto& send = deviceOf<DataModelEnvelopeFollowerInputDevice> (1110, sendHolder);
    auto& receive = deviceOf<DataModelEnvelopeFollowerOutputDevice> (1120, receiveHolder);

    // The send and the receive define their tap index the same way: 0 to 3, graph invalidation,
    // and one-based "Tap N" texts.
    for (auto* tapIndex : { &send.getTapIndex(), &receive.getTapIndex() })
    {
        EXPECT_EQ (tapIndex->getDefaultValue(), 0);
        EXPECT_EQ (tapIndex->getMinValue(), 0);
        EXPECT_EQ (tapIndex->getMaxValue(), 3);
        EXPECT_EQ (tapIndex->getInvalidationChannels(), std::vector<int> { InvalidationChannel::graph });
        EXPECT_EQ (tapIndex->getTextForValue (0), "Tap 1");
        EXPECT_EQ (tapIndex->getTextForValue (3), "Tap 4");
    }

    // The connections read the current value, before any commit.
    send.getTapIndex().setValue (2);
    // Index 2 moves the send's second output from connection 9 to 9 + 2 = 11.
    EXPECT_EQ (outputConnections (send), (Ports { 1, 11 }));
    receive.getTapIndex().setValue (3);
    // Index 3 moves the receive's input to 9 + 3 = 12.
    EXPECT_EQ (inputConnections (receive), (Ports { 12 }));

    // A stored index beyond the four buses means the last one.
    auto stored = storedElement ("c1", "device", 1110);
    // The stored device element, type 1110, holds a tapidx of 7.
    stored.appendChild (storedElement ("tapidx", "int", 7), nullptr);
    send.restoreFromTree (stored);
    // The connection reads 7 as 3, the last bus, even before a commit.
    EXPECT_EQ (outputConnections (send), (Ports { 1, 12 }));
    send.getTapIndex().commitValueChanges();
    // The commit clamps the stored 7 to the maximum, 3.
    EXPECT_EQ (send.getTapIndex().committedValue, 3);
}

TEST (RoutingDeviceTypes, TapAndSwitchParameterDetails)
{
    DataModelDeviceBase::Ptr sendHolder, receiveHolder, splitHolder, mergeHolder;
    auto& send = deviceOf<DataModelEnvelopeFollowerInputDevice> (1110, sendHolder);
    auto& receive = deviceOf<DataModelEnvelopeFollowerOutputDevice> (1120, receiveHolder);

    EXPECT_FALSE (send.getMuteOutput().committedValue);
    // The tap send's mute switch starts off and waits for silence before it commits.
    EXPECT_EQ (send.getMuteOutput().getCommitGates(), std::vector<int> { CommitGate::silenced });

    const auto& outGain = receive.getOutputGain();
    // The receive's output gain is a linear-gain target named "Out Gain".
    EXPECT_EQ (outGain.getTargetTypeId(), DataModelModTargetBase::linearGain);
    EXPECT_EQ (outGain.getNameValue().getValueVar().toString(), "Out Gain");
    EXPECT_EQ (outGain.gain.getDefaultValue(), 0.5011872f);
    // 0.5011872 converts back to -6 dB within 1e-5.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (outGain.gain.getDefaultValue()), -6.0f, 1.0e-5f);
    // The output gain is the receive's only modulation target.
    EXPECT_EQ (receive.getModTargets(), std::vector<DataModelModTargetBase*> { &receive.getOutputGain() });
    EXPECT_TRUE (receive.getDcFilter().committedValue);
    EXPECT_EQ (receive.getDcFilter().getCommitGates(), std::vector<int> { CommitGate::silenced });

    // The split's and the merge's swap-channel switches both start off and commit live.
    for (auto* swap : { &deviceOf<DataModelStereoSplitDevice> (7100, splitHolder).getSwapChannels(),
                        &deviceOf<DataModelStereoMergeDevice> (7110, mergeHolder).getSwapChannels() })
    {
        EXPECT_FALSE (swap->committedValue);
        EXPECT_TRUE (swap->getCommitGates().empty());
    }
}

TEST (RoutingDeviceTypes, GainDevicesShareTheirLawsAndDifferInTheLawGate)
{
    DataModelDeviceBase::Ptr linearHolder, expHolder;
    auto& linear = deviceOf<DataModelLinearGainDevice> (1500, linearHolder);
    auto& exp = deviceOf<DataModelExpGainDevice> (1501, expHolder);

    // Both devices are also used through DataModelGainLawDevice, so their gain-law, smoothing and
    // polarity values come from the same interface.
    for (DataModelGainLawDevice* device : { static_cast<DataModelGainLawDevice*> (&linear), static_cast<DataModelGainLawDevice*> (&exp) })
    {
        const auto& law = device->getGainLaw();
        EXPECT_EQ (law.committedValue, 0);
        EXPECT_EQ (law.getMaxValue(), 3);
        juce::StringArray texts;
        for (int value = 0; value <= 3; ++value)
            texts.add (law.getTextForValue (value));
        // Four gain laws, from 0 to 3: attenuate only, or boost by 6, 12 or 24 dB.
        EXPECT_EQ (texts, juce::StringArray ({ "Attenuate", "Boost 6dB", "Boost 12dB", "Boost 24dB" }));
        EXPECT_FALSE (device->getSmoothingOff().committedValue);
        // Turning smoothing off commits live, while polarity inversion waits for silence.
        EXPECT_TRUE (device->getSmoothingOff().getCommitGates().empty());
        EXPECT_FALSE (device->getPolarityInverted().committedValue);
        EXPECT_EQ (device->getPolarityInverted().getCommitGates(), std::vector<int> { CommitGate::silenced });
    }

    // The gain law differs between the two devices: it is gated on the linear device and live on
    // the exp device.
    EXPECT_EQ (linear.getGainLaw().getCommitGates(), std::vector<int> { CommitGate::silenced });
    EXPECT_TRUE (exp.getGainLaw().getCommitGates().empty());

    // Both gain targets start at full gain: unity for Gain Lin, 0 dB under Gain dB's first law.
    EXPECT_EQ (linear.getGain().getTargetTypeId(), DataModelModTargetBase::linearGain);
    EXPECT_EQ (linear.getGain().gain.committedValue, 1.0f);
    EXPECT_EQ (exp.getGain().getTargetTypeId(), DataModelModTargetBase::expGain);
    EXPECT_EQ (exp.getGain().expGain.committedValue, 1.0f);
    // The exp gain's interval is compared exactly, not with a float tolerance.
    EXPECT_EQ (exp.getGain().expGain.getInterval(), 0.00001f);

    for (auto* target : { static_cast<DataModelModTargetBase*> (&linear.getGain()), static_cast<DataModelModTargetBase*> (&exp.getGain()) })
    {
        EXPECT_EQ (target->getNameValue().getValueVar().toString(), "Gain");
        // Each device's single gain target is named "Gain" and sits at index 0.
        EXPECT_EQ (target->getIndex(), 0);
    }
}

TEST (RoutingDeviceTypes, LiveAndGatedValuesCommitWhenTheirGatesAllow)
{
    DeviceDocument receive (1120), linear (1500), exp (1501);

    // All three on switches are set off before the playing commit.
    for (auto* document : { &receive, &linear, &exp })
        document->device->getOn().setValue (false);

    // Law 2 is "Boost 12dB" on both gain devices.
    dynamic_cast<DataModelLinearGainDevice&> (*linear.device).getGainLaw().setValue (2);
    dynamic_cast<DataModelExpGainDevice&> (*exp.device).getGainLaw().setValue (2);

    for (auto* document : { &receive, &linear, &exp })
        document->commitWhilePlaying();

    // The streamed messages name the device whose on switch behaves as expected.
    EXPECT_FALSE (receive.device->getOn().committedValue) << "Tap Receive switches live";
    EXPECT_TRUE (linear.device->getOn().committedValue) << "Gain Lin waits for silence";
    // The exp device's on switch is also held back, although its gain law commits live.
    EXPECT_TRUE (exp.device->getOn().committedValue);
    EXPECT_EQ (dynamic_cast<DataModelExpGainDevice&> (*exp.device).getGainLaw().committedValue, 2);
    EXPECT_EQ (dynamic_cast<DataModelLinearGainDevice&> (*linear.device).getGainLaw().committedValue, 0);

    // The silent commit releases both the held on switch and the held gain law of the linear
    // device.
    linear.root.commitChanges (true);
    EXPECT_FALSE (linear.device->getOn().committedValue);
    EXPECT_EQ (dynamic_cast<DataModelLinearGainDevice&> (*linear.device).getGainLaw().committedValue, 2);
}
} // namespace tarvex::test
