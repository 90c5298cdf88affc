/*
 * Checks that the four generator types, ids 2000 to 2030, are created with the expected parameter
 * tags, flags, ports, modulation targets, choice lists and intervals. It also checks that, among
 * the ids tested, only the crackle generator's On switch waits for a silent commit. The
 * table-driven test creates each type by id. The others bind concrete classes through deviceOf and
 * compare their values with rows. Commit behaviour goes through DeviceDocument, where
 * commitWhilePlaying applies only ungated values and root.commitChanges (true) applies the rest.
 */
#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/generators/DataModelCrackleDevice.h"
#include "catalogue/generators/DataModelEvenOddOscDevice.h"
#include "catalogue/generators/DataModelNoiseDevice.h"
#include "catalogue/generators/DataModelTestDevice.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (GeneratorDeviceTypes, EachTypeHasItsParametersFlagsAndPorts)
{
    struct Row
    {
        int typeId;
        juce::StringArray parameters;
        bool blockUpdate, liveOn;
    };

    // blockUpdate is the expected hasUpdateCommand result and liveOn whether On has no commit
    // gates; only the crackle, 2030, has a gated On.
    const Row rows[] {
        { 2000, { "gain", "freq" }, false, true },
        { 2010, { "noisetpe", "gain", "rate" }, true, true },
        { 2020, { "gain", "freq", "color", "harmonics" }, false, true },
        { 2030, { "dlytmmin", "dlytmmax", "dlydtpe", "dlydshp", "gndtpe", "gndshp", "pandtpe", "pandshp" }, true, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);

        EXPECT_EQ (parameterTags (*device), row.parameters);
        EXPECT_EQ (device->getTypeCategory(), "Generator");
        EXPECT_EQ (device->getLatencyMs(), 0.0);
        EXPECT_TRUE (device->hasResettableState());
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey() || device->receivesTempo());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        EXPECT_EQ (device->getOn().getCommitGates().empty(), row.liveOn);
        // Generators take no input and feed a single output port.
        EXPECT_EQ (inputConnections (*device), Ports {});
        EXPECT_EQ (outputConnections (*device), (Ports { 1 }));

        expectRuntimeUnitOf (*device);
    }
}

TEST (GeneratorDeviceTypes, TargetsHaveTheirKindsNamesRangesAndDefaults)
{
    DataModelDeviceBase::Ptr holders[4];
    auto& sine = deviceOf<DataModelTestDevice> (2000, holders[0]);
    auto& noise = deviceOf<DataModelNoiseDevice> (2010, holders[1]);
    auto& osc = deviceOf<DataModelEvenOddOscDevice> (2020, holders[2]);
    auto& crackle = deviceOf<DataModelCrackleDevice> (2030, holders[3]);

    using T = DataModelModTargetBase;
    using C = DataModelCrackleDevice;
    // Like the filter rows, plus a ninth field holding the stored tag of the target's value.
    const TargetRow rows[] {
        { sine.getGain(), T::linearGain, "Gain", 0.501187f, 0.0f, 1.0f, 1.0e-5f, 0, "gain" },
        { sine.getFrequency(), T::frequency, "Frequency", 440.0f, 16.0f, 16000.0f, 0.001f, 1, "freq" },
        { noise.getGain(), T::linearGain, "Gain", 0.501187f, 0.0f, 1.0f, 1.0e-5f, 0, "gain" },
        { noise.getRate(), T::frequency, "Frequency", 523.25f, 20.0f, 16000.0f, 0.001f, 1, "rate" },
        { osc.getGain(), T::linearGain, "Gain", 0.501187f, 0.0f, 1.0f, 1.0e-5f, 0, "gain" },
        { osc.getFrequency(), T::frequency, "Frequency", 440.0f, 16.0f, 16000.0f, 0.001f, 1, "freq" },
        { osc.getColour(), T::generic, "Color", 1.0f, 0.0f, 1.0f, 0.001f, 2, "color" },
        { osc.getHarmonics(), T::generic, "Harmonics", 1.0f, 0.0f, 1.0f, 0.001f, 3, "harmonics" },
        { crackle.getShapeAmount (C::interval), T::generic, "Dly Distr.", 0.5f, 0.0f, 1.0f, 0.001f, 0, "dlydshp" },
        { crackle.getShapeAmount (C::gain), T::generic, "Gain Distr.", 0.5f, 0.0f, 1.0f, 0.001f, 1, "gndshp" },
        { crackle.getShapeAmount (C::pan), T::generic, "Pan Distr.", 0.0f, 0.0f, 1.0f, 0.001f, 2, "pandshp" },
    };

    expectTargets (rows);
}

TEST (GeneratorDeviceTypes, ChoicesAndCrackleIntervals)
{
    DataModelDeviceBase::Ptr holders[2];
    auto& noise = deviceOf<DataModelNoiseDevice> (2010, holders[0]);
    auto& crackle = deviceOf<DataModelCrackleDevice> (2030, holders[1]);

    EXPECT_EQ (noise.getNoiseType().committedValue, 0);
    EXPECT_EQ (texts (noise.getNoiseType()), juce::StringArray ({ "White", "Pink", "Retro" }));

    using C = DataModelCrackleDevice;
    const juce::StringArray distributions { "Lin Exp", "Inv Exp", "Steep", "Smooth 1", "Smooth 2", "Smooth 3" };
    // Indexed by the distribution constant, so interval and gain default to "Lin Exp" and pan to
    // index 4, "Smooth 2".
    const int defaults[] { 0, 0, 4 };
    for (const int d : { C::interval, C::gain, C::pan })
    {
        const auto& type = crackle.getShapeType (d);
        EXPECT_EQ (type.committedValue, defaults[d]);
        EXPECT_EQ (texts (type), distributions);
        // Out-of-range values read as the nearest end: any negative value gives the first text,
        // and 9, past the last index 5, gives the last.
        EXPECT_EQ (type.getTextForValue (-1), "Lin Exp");
        EXPECT_EQ (type.getTextForValue (-1000), "Lin Exp");
        EXPECT_EQ (type.getTextForValue (9), "Smooth 3");
    }

    const struct
    {
        const DataModelFloat& value;
        float defaultValue;
    } intervals[] { { crackle.getMinimumInterval(), 0.001f }, { crackle.getMaximumInterval(), 0.1f } };

    for (const auto& interval : intervals)
    {
        // Both intervals share the range 0.001 to 1 and the step 0.001; only their defaults
        // differ.
        EXPECT_EQ (interval.value.committedValue, interval.defaultValue);
        EXPECT_EQ (interval.value.getMinValue(), 0.001f);
        EXPECT_EQ (interval.value.getMaxValue(), 1.0f);
        EXPECT_EQ (interval.value.getInterval(), 0.001f);
    }
}

TEST (GeneratorDeviceTypes, CrackleSwitchesInSilenceAndTheOthersWhilePlaying)
{
    // The three distortions of this share switch live too.
    for (const int typeId : { 1700, 1800, 1900, 2000, 2010, 2020, 2030 })
    {
        SCOPED_TRACE (typeId);
        DeviceDocument document (typeId);
        auto& on = document.device->getOn();

        on.setValue (false);
        document.commitWhilePlaying();
        // Only the crackle, 2030, keeps its committed true through commitWhilePlaying; every other
        // id, including 1700 to 1900, switches off at once.
        EXPECT_EQ (on.committedValue, typeId == 2030);

        // The silent commit then applies the crackle's pending false too.
        document.root.commitChanges (true);
        EXPECT_FALSE (on.committedValue);
    }
}
} // namespace tarvex::test
