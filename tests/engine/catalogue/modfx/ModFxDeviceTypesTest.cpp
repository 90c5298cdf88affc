/*
 * Checks the five modulation-effect types, ids 4100 to 9520. It covers their parameter tags,
 * flags, ports, fixed latency, modulation targets, choice and float ranges, clamping, and which
 * values commit while playing. ModFxDevices builds one of each concrete class. The table-driven
 * test instead creates each type by id and builds its runtime unit with createSynthUnit, checking
 * that the unit points back at its document device and has one non-null target per document
 * target. The gate test runs every type through DeviceDocument: commitWhilePlaying applies On and
 * the ungated warp mode at once, while the silenced choices wait for root.commitChanges (true).
 */
#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/modfx/DataModelCepstralWarpDevice.h"
#include "catalogue/modfx/DataModelChorusDevice.h"
#include "catalogue/modfx/DataModelCombFilterDevice.h"
#include "catalogue/modfx/DataModelPhaserDevice.h"
#include "catalogue/modfx/DataModelSpectralBlendDevice.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modfx/SynthCepstralWarpDevice.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvex::test
{
namespace
{
struct ModFxDevices
{
    // Declared before the references so that, by member initialisation order, the array exists
    // when each deviceOf call below is given one of its slots.
    DataModelDeviceBase::Ptr holders[5];
    DataModelCombFilterDevice& flanger = deviceOf<DataModelCombFilterDevice> (4100, holders[0]);
    DataModelPhaserDevice& phaser = deviceOf<DataModelPhaserDevice> (4200, holders[1]);
    DataModelChorusDevice& chorus = deviceOf<DataModelChorusDevice> (5500, holders[2]);
    DataModelSpectralBlendDevice& vocoder = deviceOf<DataModelSpectralBlendDevice> (9500, holders[3]);
    DataModelCepstralWarpDevice& timbre = deviceOf<DataModelCepstralWarpDevice> (9520, holders[4]);
};
} // namespace

TEST (ModFxDeviceTypes, EachTypeHasItsParametersFlagsPortsAndLatency)
{
    struct Row
    {
        int typeId;
        juce::StringArray parameters;
        bool blockUpdate;
        Ports inputs;
        double latencyMs;
    };

    // Only the spectral blend, 9500, takes a second input on port 2 and has a block update
    // command; it reports 12 ms of latency and the cepstral warp 24 ms.
    const Row rows[] {
        { 4100, { "freq", "fb", "damp", "drywet" }, false, { 1 }, 0.0 },
        { 4200, { "numstages", "cutoff", "feedback", "drywet" }, false, { 1 }, 0.0 },
        { 5500, { "dlytime", "feedback", "prdly", "range", "stspread", "drywet" }, false, { 1 }, 0.0 },
        { 9500, { "tpe", "reso", "atk", "rls", "shift", "outgain", "drywet" }, true, { 1, 2 }, 12.0 },
        { 9520, { "amount", "warp", "wpmode", "res" }, false, { 1 }, 24.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getTypeCategory(), "Modulation");
        EXPECT_EQ (parameterTags (*device), row.parameters);

        EXPECT_FALSE (device->isSharedAcrossVoices());
        EXPECT_TRUE (device->hasResettableState());
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey() || device->receivesTempo());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        // Every type here has a live On switch with no commit gates.
        EXPECT_TRUE (device->getOn().getCommitGates().empty());
        EXPECT_EQ (inputConnections (*device), row.inputs);
        EXPECT_EQ (outputConnections (*device), (Ports { 1 }));

        // Fixed, also while off and at any rate.
        for (const bool on : { true, false })
        {
            device->getOn().setValue (on);
            EXPECT_EQ (device->getLatencyMs(), row.latencyMs);
        }
        // Samples are ms × rate / 1000, so 44.1 per ms at 44100 Hz; 12 ms gives 529.2 samples.
        EXPECT_NEAR (device->getLatencySamples (44100.0), row.latencyMs * 44.1, 1.0e-9);

        const auto unit = device->createSynthUnit();
        ASSERT_NE (unit, nullptr);
        // The runtime unit keeps a pointer to the document device it was built from.
        EXPECT_EQ (dynamic_cast<SynthDeviceBase&> (*unit).documentUnit, device.get());
        // The unit mirrors the document's target list one for one, with no empty slot.
        ASSERT_EQ (unit->modTargets.size(), device->getModTargets().size());
        for (size_t i = 0; i < unit->modTargets.size(); ++i)
            EXPECT_NE (unit->modTargets[i], nullptr) << i;
    }
}

TEST (ModFxDeviceTypes, TargetsHaveTheirKindsNamesRangesAndDefaults)
{
    const ModFxDevices d;
    using T = DataModelModTargetBase;

    // The same fields as the shared target rows, checked inline here through mainValue.
    struct Row
    {
        const DataModelModTargetBase& target;
        int kind;
        const char* name;
        float defaultValue, min, max, interval;
        int index;
    };

    const Row rows[] {
        { d.flanger.getFrequency(), T::frequency, "Frequency", 523.25f, 16.0f, 16000.0f, 0.001f, 0 },
        { d.flanger.getFeedback(), T::generic, "Feedback", 0.0f, -1.0f, 1.0f, 0.001f, 1 },
        { d.flanger.getDamping(), T::generic, "Damp", 0.5f, 0.0f, 1.0f, 0.001f, 2 },
        { d.flanger.getDryWet(), T::generic, "Dry/Wet", 0.5f, 0.0f, 1.0f, 0.001f, 3 },
        { d.phaser.getCutoff(), T::frequency, "Cutoff", 523.25f, 20.0f, 16000.0f, 0.001f, 0 },
        { d.phaser.getFeedback(), T::generic, "Feedback", 0.0f, 0.0f, 1.0f, 0.001f, 1 },
        { d.phaser.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 2 },
        { d.chorus.getModulation(), T::generic, "Modulation", 0.5f, 0.0f, 1.0f, 0.001f, 0 },
        { d.chorus.getFeedback(), T::generic, "Feedback", 0.0f, 0.0f, 1.0f, 0.001f, 1 },
        { d.chorus.getDryWet(), T::generic, "Dry/Wet", 0.5f, 0.0f, 1.0f, 0.001f, 2 },
        { d.vocoder.getResolution(), T::generic, "Resolution", 0.25f, 0.0f, 1.0f, 0.001f, 0 },
        { d.vocoder.getAttack(), T::generic, "Attack", 0.1f, 0.0f, 1.0f, 0.001f, 1 },
        { d.vocoder.getRelease(), T::generic, "Release", 0.25f, 0.0f, 1.0f, 0.001f, 2 },
        { d.vocoder.getShift(), T::generic, "Shift", 0.0f, -24.0f, 24.0f, 0.001f, 3 },
        { d.vocoder.getBoost(), T::decibelGain, "Boost", 12.0f, 0.0f, 48.0f, 0.01f, 4 },
        { d.vocoder.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 5 },
        { d.timbre.getAmount(), T::generic, "Amount", 1.0f, 0.0f, 1.0f, 0.001f, 0 },
        { d.timbre.getWarp(), T::generic, "Warp", 0.0f, -1.0f, 1.0f, 0.001f, 1 },
        { d.timbre.getResolution(), T::generic, "Res", 0.5f, 0.0f, 1.0f, 0.001f, 2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.target.getTargetTypeId(), row.kind);
        EXPECT_EQ (row.target.getNameValue().getValueVar().toString(), row.name);
        EXPECT_EQ (row.target.getIndex(), row.index);

        const auto& value = mainValue (row.target);
        EXPECT_EQ (value.committedValue, row.defaultValue);
        EXPECT_EQ (value.getMinValue(), row.min);
        EXPECT_EQ (value.getMaxValue(), row.max);
        EXPECT_EQ (value.getInterval(), row.interval);
    }

    // The runtime unit builds warp, res, amount, yet lists them by index all the same.
    const auto unit = d.timbre.createSynthUnit();
    auto& timbre = dynamic_cast<SynthCepstralWarpDevice&> (*unit);
    // Each slot is matched by address to the unit's member, so any mix-up in order fails here.
    ASSERT_EQ (unit->modTargets.size(), 3u);
    EXPECT_EQ (unit->modTargets[0], &timbre.amount);
    EXPECT_EQ (unit->modTargets[1], &timbre.warp);
    EXPECT_EQ (unit->modTargets[2], &timbre.resolution);
}

TEST (ModFxDeviceTypes, ChoicesFloatsAndTheirGates)
{
    ModFxDevices d;
    const std::vector<int> silenced { CommitGate::silenced };

    struct Row
    {
        DataModelInt& value;
        int defaultValue, min, max;
        juce::StringArray texts;
        bool gated;
    };

    // Each row holds the choice, its default, its range, its texts and whether it carries the
    // silenced gate; the stage count's six texts are empty, and the warp mode is the only ungated
    // choice.
    const Row rows[] {
        { d.phaser.getNumStages(), 4, 1, 6, { "", "", "", "", "", "" }, true },
        { d.chorus.getSpread(), 0, 0, 1, { "Off", "Spread Phase" }, true },
        { d.vocoder.getMode(), 0, 0, 1, { "Adaptive", "Direct" }, true },
        { d.timbre.getWarpMode(), 0, 0, 3, { "Formant Shift", "Brightness", "Quirk 1", "Quirk 2" }, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value.getTag().toString());
        EXPECT_EQ (row.value.committedValue, row.defaultValue);
        EXPECT_EQ (row.value.getMinValue(), row.min);
        EXPECT_EQ (row.value.getMaxValue(), row.max);
        EXPECT_EQ (texts (row.value), row.texts);
        EXPECT_EQ (row.value.getCommitGates(), row.gated ? silenced : std::vector<int> {});
    }

    struct FloatRow
    {
        const DataModelFloat& value;
        float defaultValue, min, max, interval;
    };

    // Pre-delay may reach 0 while range stops at 0.001; both share the 0.00001 step and the 0.025
    // maximum.
    for (const auto& row : { FloatRow { d.chorus.getPreDelay(), 0.0125f, 0.0f, 0.025f, 0.00001f },
                             FloatRow { d.chorus.getRange(), 0.0125f, 0.001f, 0.025f, 0.00001f } })
    {
        SCOPED_TRACE (row.value.getTag().toString());
        EXPECT_EQ (row.value.committedValue, row.defaultValue);
        EXPECT_EQ (row.value.getMinValue(), row.min);
        EXPECT_EQ (row.value.getMaxValue(), row.max);
        EXPECT_EQ (row.value.getInterval(), row.interval);
    }

    // Values at and beyond the ends: the range stops at 1 ms, the pre-delay goes to 0, the
    // flanger tunes down to 16 Hz and the phaser's cutoff stops at 20.
    for (auto* value : { &d.chorus.getRange(), &d.chorus.getPreDelay(), &d.flanger.getFrequency().frequency,
                         &d.phaser.getCutoff().frequency })
    {
        // Setting 0 on each value and committing exposes each one's lower clamp.
        value->setValue (0.0f);
        value->commitValueChanges();
    }
    EXPECT_EQ (d.chorus.getRange().committedValue, 0.001f);
    EXPECT_EQ (d.chorus.getPreDelay().committedValue, 0.0f);
    EXPECT_EQ (d.flanger.getFrequency().frequency.committedValue, 16.0f);
    EXPECT_EQ (d.phaser.getCutoff().frequency.committedValue, 20.0f);
}

// A stored stage count outside 1..6 commits at the nearest end.
TEST (ModFxDeviceTypes, StoredStageCountsAreLimited)
{
    // A stored 0 rises to 1, 7 falls to 6, and 3 is kept.
    for (const auto& [stored, committed] : { std::pair { 0, 1 }, std::pair { 7, 6 }, std::pair { 3, 3 } })
    {
        DataModelDeviceBase::Ptr holder;
        auto& phaser = deviceOf<DataModelPhaserDevice> (4200, holder);
        auto element = storedElement ("c1", "device", 4200);
        element.appendChild (storedElement ("numstages", "int", stored), nullptr);
        // The clamp is seen only after commitValueChanges.
        phaser.restoreFromTree (element);
        phaser.getNumStages().commitValueChanges();
        EXPECT_EQ (phaser.getNumStages().committedValue, committed) << stored;
    }
}

TEST (ModFxDeviceTypes, LiveSwitchesCommitWhilePlayingAndGatedValuesWait)
{
    // One document per type, so each commit acts on a single device.
    DeviceDocument flanger (4100), phaser (4200), chorus (5500), vocoder (9500), timbre (9520);
    DeviceDocument* const all[] { &flanger, &phaser, &chorus, &vocoder, &timbre };

    auto& stages = dynamic_cast<DataModelPhaserDevice&> (*phaser.device).getNumStages();
    auto& spread = dynamic_cast<DataModelChorusDevice&> (*chorus.device).getSpread();
    auto& mode = dynamic_cast<DataModelSpectralBlendDevice&> (*vocoder.device).getMode();
    auto& warpMode = dynamic_cast<DataModelCepstralWarpDevice&> (*timbre.device).getWarpMode();

    // Every On goes false and each choice gets a non-default value before any commit.
    for (auto* document : all)
        document->device->getOn().setValue (false);

    stages.setValue (2);
    spread.setValue (1);
    mode.setValue (1);
    warpMode.setValue (3);

    // Applies only values without commit gates.
    for (auto* document : all)
        document->commitWhilePlaying();

    // On is live in every type, so all of them are already off.
    for (auto* document : all)
        EXPECT_FALSE (document->device->getOn().committedValue) << document->device->getTypeName();

    // The ungated warp mode commits at once; the three silenced choices keep their defaults.
    EXPECT_EQ (warpMode.committedValue, 3);
    EXPECT_EQ (stages.committedValue, 4);
    EXPECT_EQ (spread.committedValue, 0);
    EXPECT_EQ (mode.committedValue, 0);

    // Only the documents holding a gated value need the silent commit, after which each choice
    // takes its pending value.
    for (auto* document : { &phaser, &chorus, &vocoder })
        document->root.commitChanges (true);

    EXPECT_EQ (stages.committedValue, 2);
    EXPECT_EQ (spread.committedValue, 1);
    EXPECT_EQ (mode.committedValue, 1);
}
} // namespace tarvex::test
