/*
 * Checks the dynamics device types, which come in pairs: compressor 9000/9001, gate 9010/9011 and
 * tamer 4070/4075. The second type of each pair has two inputs and is created as the matching SC
 * subclass. The tests compare parameter tags, target names, builder flags and a fixed latency
 * across each pair. expectFloats finds each parameter by tag and checks its default, range and
 * interval. Other tests cover the meter block, the tamer's spectrum, and which switches commit
 * live or wait for silence.
 */
#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "catalogue/dynamics/DataModelGateDevice.h"
#include "catalogue/dynamics/DataModelTameDevice.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>

namespace tarvex::test
{
namespace
{
struct FloatRow
{
    const char* key;
    float defaultValue, min, max, interval;
};

// Checks every float parameter or target of a device, found by its key, in the table.
void expectFloats (const DataModelDeviceBase& device, std::initializer_list<FloatRow> rows)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        const DataModelFloat* value = nullptr;

        for (auto* child : device.getChildren())
        {
            if (child->getTag().toString() != row.key)
                continue;

            if (auto* target = dynamic_cast<const DataModelModTargetBase*> (child))
                value = &mainValue (*target);
            else
                value = dynamic_cast<const DataModelFloat*> (child);
        }

        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->committedValue, row.defaultValue);
        EXPECT_EQ (value->getMinValue(), row.min);
        EXPECT_EQ (value->getMaxValue(), row.max);
        EXPECT_EQ (value->getInterval(), row.interval);
    }
}
} // namespace

TEST (DynamicsDeviceTypes, EachPairSharesItsParametersAndDiffersInItsInputs)
{
    struct Row
    {
        int typeId, numInputs;
        juce::StringArray parameters;
        juce::StringArray targetNames;
        double latencyMs;
    };

    // Both types of a pair share one parameter list, so each list is written once.
    const juce::StringArray comp { "opmode", "atktime", "reltime", "thresh", "ratio", "atmkup", "mkupg", "drywet" };
    const juce::StringArray gate { "atktime", "reltime", "holdtime", "thresh", "ratio", "drywet" };
    const juce::StringArray tame { "reduce", "thresh", "tsmooth", "sfreq", "res", "smooth", "invert" };

    // Each pair differs only in its number of inputs. Only the tamer types report a latency, 24
    // ms.
    const Row rows[] {
        { 9000, 1, comp, { "Threshold", "Dry/Wet" }, 0.0 },
        { 9001, 2, comp, { "Threshold", "Dry/Wet" }, 0.0 },
        { 9010, 1, gate, { "Threshold", "Dry/Wet" }, 0.0 },
        { 9011, 2, gate, { "Threshold", "Dry/Wet" }, 0.0 },
        { 4070, 1, tame, { "Reduction", "Threshold", "Speed" }, 24.0 },
        { 4075, 2, tame, { "Reduction", "Threshold", "Speed" }, 24.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);

        EXPECT_EQ (device->typeInfo.numInputs, row.numInputs);
        EXPECT_EQ (device->typeInfo.numOutputs, 1);
        EXPECT_EQ (parameterTags (*device), row.parameters);

        juce::StringArray names;
        for (auto* target : device->getModTargets())
            names.add (target->getNameValue().getValueVar().toString());
        EXPECT_EQ (names, row.targetNames);

        // "on" is live; the builder flags are the device defaults.
        EXPECT_TRUE (device->getOn().getCommitGates().empty());
        EXPECT_TRUE (device->hasResettableState() && device->hasUpdateCommand());
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey() || device->receivesTempo());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        EXPECT_FALSE (device->isSharedAcrossVoices());

        // The latency is fixed whatever the values.
        EXPECT_EQ (device->getLatencyMs(), row.latencyMs);
        // 24 ms at 48 kHz is 0.024 × 48000 = 1152 samples. A latency of zero gives 0 samples.
        EXPECT_DOUBLE_EQ (device->getLatencySamples (48000.0), row.latencyMs == 0.0 ? 0.0 : 1152.0);

        expectRuntimeUnitOf (*device);
    }

    // The two-input type ids produce objects of the SC classes, which are also reachable as the
    // base device classes.
    DataModelDeviceBase::Ptr holders[3];
    EXPECT_NE (dynamic_cast<DataModelCompressorSCDevice*> (&deviceOf<DataModelCompressorDevice> (9001, holders[0])), nullptr);
    EXPECT_NE (dynamic_cast<DataModelGateSCDevice*> (&deviceOf<DataModelGateDevice> (9011, holders[1])), nullptr);
    EXPECT_NE (dynamic_cast<DataModelTameSCDevice*> (&deviceOf<DataModelTameDevice> (4075, holders[2])), nullptr);
}

TEST (DynamicsDeviceTypes, RangesDefaultsAndIntervals)
{
    for (const int typeId : { 9000, 9001 })
    {
        SCOPED_TRACE (typeId);
        DataModelDeviceBase::Ptr holder;
        auto& comp = deviceOf<DataModelCompressorDevice> (typeId, holder);

        // The time and threshold values step by 0.00001. Ratio and make-up gain step by 0.01.
        expectFloats (comp, { { "atktime", 0.001f, 0.0f, 1.0f, 0.00001f },
                              { "reltime", 0.1f, 0.005f, 1.0f, 0.00001f },
                              { "thresh", -12.0f, -60.0f, 0.0f, 0.00001f },
                              { "ratio", 2.0f, 1.0f, 100.0f, 0.01f },
                              { "mkupg", 0.0f, -24.0f, 24.0f, 0.01f },
                              { "drywet", 1.0f, 0.0f, 1.0f, 0.001f } });

        EXPECT_TRUE (comp.getAutoMakeUp().committedValue);
        EXPECT_EQ (comp.getDetectorMode().committedValue, 0);
        EXPECT_EQ (comp.getDetectorMode().getTextForValue (0), "Standard");
        EXPECT_EQ (comp.getDetectorMode().getTextForValue (1), "Alternative");
        // The detector mode waits for silence, while the ratio commits live. The test below checks
        // both while playing.
        EXPECT_EQ (comp.getDetectorMode().getCommitGates(), std::vector<int> { CommitGate::silenced });
        EXPECT_TRUE (comp.getRatio().getCommitGates().empty());
    }

    for (const int typeId : { 9010, 9011 })
    {
        SCOPED_TRACE (typeId);
        DataModelDeviceBase::Ptr holder;
        // The gate shares the compressor's attack time and ranges but has a faster release, a hold
        // time and stricter defaults (-18 dB, ratio 20).
        expectFloats (deviceOf<DataModelGateDevice> (typeId, holder),
                      { { "atktime", 0.001f, 0.0f, 1.0f, 0.00001f },
                        { "reltime", 0.01f, 0.005f, 1.0f, 0.00001f },
                        { "holdtime", 0.001f, 0.0f, 1.0f, 0.00001f },
                        { "thresh", -18.0f, -60.0f, 0.0f, 0.00001f },
                        { "ratio", 20.0f, 1.0f, 100.0f, 0.01f },
                        { "drywet", 1.0f, 0.0f, 1.0f, 0.001f } });
    }

    for (const int typeId : { 4070, 4075 })
    {
        SCOPED_TRACE (typeId);
        DataModelDeviceBase::Ptr holder;
        auto& tame = deviceOf<DataModelTameDevice> (typeId, holder);
        // The reduction can go negative (-2 to 2), and the smoothing frequency steps by 50 from 50
        // to 16000.
        expectFloats (tame, { { "reduce", 1.0f, -2.0f, 2.0f, 0.01f },
                              { "thresh", 12.0f, 0.0f, 36.0f, 0.001f },
                              { "tsmooth", 0.5f, 0.0f, 1.0f, 0.01f },
                              { "sfreq", 150.0f, 50.0f, 16000.0f, 50.0f },
                              { "res", 0.8f, 0.0f, 1.0f, 0.001f },
                              { "smooth", 0.1f, 0.0f, 1.0f, 0.001f } });
        EXPECT_FALSE (tame.getInvert().committedValue);
    }
}

TEST (DynamicsDeviceTypes, MeterBlockStartsRequestedAndTameDisplayStaysOutOfTheTree)
{
    DataModelDeviceBase::Ptr holders[3];
    // A new compressor or gate starts with a meter request pending, no update seen, a minimum gain
    // of 1 and every peak and threshold reading at 0.
    for (auto* meters : { &deviceOf<DataModelCompressorDevice> (9000, holders[0]).meters,
                          &deviceOf<DataModelGateDevice> (9011, holders[1]).meters })
    {
        EXPECT_TRUE (meters->meterRequest);
        EXPECT_FALSE (meters->metersUpdated);
        EXPECT_EQ (meters->meterMinGain, 1.0f);
        EXPECT_EQ (meters->meterInputPeak, 0.0f);
        EXPECT_EQ (meters->meterOutputPeak, 0.0f);
        EXPECT_EQ (meters->meterThresholdDb, 0.0f);
    }

    auto& tame = deviceOf<DataModelTameDevice> (4070, holders[2]);
    EXPECT_EQ (tame.getSpectrum().getNumChannels(), 4);
    EXPECT_EQ (tame.getSpectrum().getNumBins(), 2048);
    // The tamer's spectrum has 4 channels of 2048 bins and is kept off the tree: the device has no
    // "uimag" child.
    EXPECT_FALSE (childTags (tame).contains ("uimag"));
}

TEST (DynamicsDeviceTypes, DetectorModeWaitsForSilenceWhileOnAndRatioCommitAtOnce)
{
    for (const int typeId : { 9000, 9001 })
    {
        SCOPED_TRACE (typeId);
        DeviceDocument document (typeId);
        auto& comp = dynamic_cast<DataModelCompressorDevice&> (*document.device);

        // While playing, the ratio and "on" commit at once, but the detector mode stays at 0 until
        // a silent commit.
        comp.getDetectorMode().setValue (1);
        comp.getRatio().setValue (8.0f);
        comp.getOn().setValue (false);
        document.commitWhilePlaying();

        EXPECT_EQ (comp.getDetectorMode().committedValue, 0);
        EXPECT_EQ (comp.getRatio().committedValue, 8.0f);
        EXPECT_FALSE (comp.getOn().committedValue);

        // The silent commit releases the held detector mode, which becomes 1.
        document.root.commitChanges (true);
        EXPECT_EQ (comp.getDetectorMode().committedValue, 1);
    }

    // The gate's and the tamer's switches are live as well.
    for (const int typeId : { 9010, 4075 })
    {
        SCOPED_TRACE (typeId);
        DeviceDocument document (typeId);
        // Turning these devices off while playing commits at once, since their "on" has no gate.
        document.device->getOn().setValue (false);
        document.commitWhilePlaying();
        EXPECT_FALSE (document.device->getOn().committedValue);
    }
}
} // namespace tarvex::test
