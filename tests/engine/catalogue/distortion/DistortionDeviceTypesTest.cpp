/*
 * Checks the three distortion device types, which the casts tie to type ids: waveshaper 1700, vari
 * drive 1800 and decimator 1900. The checks cover parameter tags, builder flags, ports, and the
 * mod targets' kinds, names, ranges and indices through TargetRow and expectTargets. They also
 * cover the waveshaper's default curve and grid, and the decimator's crush mode default and its
 * restore from a stored tree.
 */
#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/distortion/DataModelDecimatorDevice.h"
#include "catalogue/distortion/DataModelVariDriveDevice.h"
#include "catalogue/distortion/DataModelWaveshaperDevice.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (DistortionDeviceTypes, EachTypeHasItsParametersFlagsAndPorts)
{
    struct Row
    {
        int typeId;
        juce::StringArray parameters;
        bool blockUpdate;
    };

    // The columns are the type id, the parameter tags in order, and hasUpdateCommand. Only the
    // waveshaper reports an update command.
    const Row rows[] {
        { 1700, { "wscurve", "drywet" }, true },
        { 1800, { "drive", "param1", "param2", "param3", "param4", "drywet", "dcfilter" }, false },
        { 1900, { "bits", "freq", "crshmde", "drywet" }, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);

        EXPECT_EQ (parameterTags (*device), row.parameters);
        EXPECT_EQ (device->getTypeCategory(), "Distortion");
        EXPECT_EQ (device->getLatencyMs(), 0.0);
        EXPECT_TRUE (device->hasResettableState());
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey() || device->receivesTempo());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        // All three devices switch "on" live, with no commit gate.
        EXPECT_TRUE (device->getOn().getCommitGates().empty()) << "live";
        EXPECT_EQ (inputConnections (*device), (Ports { 1 }));
        EXPECT_EQ (outputConnections (*device), (Ports { 1 }));

        expectRuntimeUnitOf (*device);
    }
}

TEST (DistortionDeviceTypes, TargetsHaveTheirKindsNamesRangesAndDefaults)
{
    DataModelDeviceBase::Ptr holders[3];
    auto& shaper = deviceOf<DataModelWaveshaperDevice> (1700, holders[0]);
    auto& drive = deviceOf<DataModelVariDriveDevice> (1800, holders[1]);
    auto& decimator = deviceOf<DataModelDecimatorDevice> (1900, holders[2]);

    using T = DataModelModTargetBase;
    using V = DataModelVariDriveDevice;
    // Each row gives a target, its kind, its display name, default, min, max and interval, and
    // last its index. The vari drive's six targets take indices 0 to 5.
    const TargetRow rows[] {
        { shaper.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 0 },
        { drive.getShaping (V::drive), T::generic, "Balance", 0.0f, 0.0f, 1.0f, 0.001f, 0 },
        { drive.getShaping (V::evenA), T::generic, "Even A", 0.0f, 0.0f, 1.0f, 0.001f, 1 },
        { drive.getShaping (V::evenB), T::generic, "Even B", 0.0f, 0.0f, 1.0f, 0.001f, 2 },
        { drive.getShaping (V::oddA), T::generic, "Odd A", 0.0f, 0.0f, 1.0f, 0.001f, 3 },
        { drive.getShaping (V::oddB), T::generic, "Odd B", 0.0f, 0.0f, 1.0f, 0.001f, 4 },
        { drive.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 5 },
        { decimator.getBits(), T::generic, "Bits", 16.0f, 1.0f, 24.0f, 0.001f, 0 },
        { decimator.getHoldRate(), T::frequency, "Samplerate", 44100.0f, 44.1f, 44100.0f, 0.001f, 1 },
        { decimator.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 2 },
    };

    expectTargets (rows);

    // The vari drive's first shaping target keeps the tag "drive" although it is shown as
    // "Balance".
    EXPECT_EQ (drive.getShaping (V::drive).getTag().toString(), "drive");
    EXPECT_FALSE (drive.getDcFilter().committedValue);
    EXPECT_TRUE (drive.getDcFilter().getCommitGates().empty());
}

TEST (DistortionDeviceTypes, WaveshaperCurveStartsAsTheLineOnACoarseGrid)
{
    DataModelDeviceBase::Ptr holder;
    const auto& curve = deviceOf<DataModelWaveshaperDevice> (1700, holder).getCurve();

    EXPECT_EQ (curve.getType(), "usercurve");
    // The new curve equals a default-constructed UserCurveData.
    EXPECT_TRUE (curve.getCurrentCurve() == UserCurveData());
    // Both grid resolutions start at 2, their minimum, and step by 2 up to 16.
    for (const auto* grid : { &curve.getGridResX(), &curve.getGridResY() })
    {
        EXPECT_EQ (grid->committedValue, 2.0f);
        EXPECT_EQ (grid->getMinValue(), 2.0f);
        EXPECT_EQ (grid->getMaxValue(), 16.0f);
        EXPECT_EQ (grid->getInterval(), 2.0f);
    }
}

TEST (DistortionDeviceTypes, DecimatorCrushModeDefaultsToSymmetricAndRestoresAsStored)
{
    DataModelDeviceBase::Ptr holder;
    auto& decimator = deviceOf<DataModelDecimatorDevice> (1900, holder);
    auto& mode = decimator.getCrushMode();

    // The crush mode defaults to 1, which is "Symmetric", and commits live.
    EXPECT_EQ (mode.committedValue, 1);
    EXPECT_EQ (texts (mode), juce::StringArray ({ "Asymmetric", "Symmetric" }));
    EXPECT_TRUE (mode.getCommitGates().empty());

    auto stored = storedElement ("c1", "device", 1900);
    stored.appendChild (storedElement ("crshmde", "int", 0), nullptr);
    // restoreFromTree only sets the stored value in the tree. commitValueChanges is needed to move
    // the 0 into committedValue.
    decimator.restoreFromTree (stored);
    mode.commitValueChanges();
    EXPECT_EQ (mode.committedValue, 0);
    EXPECT_EQ (mode.getTextForValue (mode.committedValue), "Asymmetric");
}
} // namespace tarvex::test
