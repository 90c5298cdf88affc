/*
 * Checks the reverb, imaging and analysis device types that the factory makes: types 8000, 10010,
 * 8010, 1510, 3000 and 10000. It covers their parameter tags, flags, latency and port codes, and
 * the modulation targets of the reverb, panning and ring modulator. It also checks the panning
 * switches and their gates. The last test shows that the analyzer's display settings are stored in
 * the tree without committing or invalidating anything, and that its history and spectrum buffers
 * stay out of the stored document.
 */
#include "CatalogueFixtures.h"

#include "catalogue/analysis/DataModelAnalyzerDevice.h"
#include "catalogue/modfx/DataModelRingModDevice.h"
#include "catalogue/reverb/DataModelReverbDevice.h"
#include "catalogue/routing/DataModelPanningDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (ReverbImagingAnalysisDeviceTypes, EachTypeHasItsParametersFlagsAndPorts)
{
    struct Row
    {
        int typeId;
        juce::StringArray parameters;
        // resettable, blockUpdate and liveOn hold the expected results of hasResettableState,
        // hasUpdateCommand and an empty gate list on "on".
        bool resettable, blockUpdate, liveOn;
        // An empty list expects no input code on any port, as for 10010; 3000 takes two inputs.
        Ports inputs;
    };

    const Row rows[] {
        { 8000, { "sfile", "snorm", "snormleg", "srev", "soff", "pdly", "drywet" }, true, true, true, { 1 } },
        { 10010, { "spath" }, true, true, false, {} },
        { 8010, { "sz", "damp", "stwidth", "mscale", "mint", "drywet" }, true, true, true, { 1 } },
        { 1510, { "stwidth", "stpan", "cmpgn", "pnlaw" }, false, true, false, { 1 } },
        { 3000, { "drywet" }, false, false, true, { 1, 2 } },
        { 10000, { "anltpe", "scopemde", "scopegndb", "scopezm", "xygndb" }, false, false, false, { 1 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);

        EXPECT_EQ (parameterTags (*device), row.parameters);
        EXPECT_EQ (device->hasResettableState(), row.resettable);
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        EXPECT_EQ (device->getOn().getCommitGates().empty(), row.liveOn);
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey() || device->receivesTempo());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        // None of the six types adds latency.
        EXPECT_EQ (device->getLatencyMs(), 0.0);
        EXPECT_EQ (inputConnections (*device), row.inputs);
        // Every type here has a single output with code 1 on its first port.
        EXPECT_EQ (outputConnections (*device), (Ports { 1 }));

        expectRuntimeUnitOf (*device);
    }
}

TEST (ReverbImagingAnalysisDeviceTypes, TargetsHaveTheirNamesOrderRangesAndDefaults)
{
    DataModelDeviceBase::Ptr holders[3];
    auto& verb = deviceOf<DataModelReverbDevice> (8010, holders[0]);
    auto& panning = deviceOf<DataModelPanningDevice> (1510, holders[1]);
    auto& ring = deviceOf<DataModelRingModDevice> (3000, holders[2]);

    using T = DataModelModTargetBase;
    // Targets are listed in device order; the last number is each target's position within its
    // device, from 0.
    const TargetRow rows[] {
        { verb.getSize(), T::generic, "Size", 0.5f, 0.0f, 1.0f, 0.001f, 0 },
        { verb.getDamping(), T::generic, "Damp", 0.2f, 0.0f, 1.0f, 0.001f, 1 },
        { verb.getWidth(), T::generic, "Width", 1.0f, 0.0f, 1.0f, 0.001f, 2 },
        { verb.getDryWet(), T::generic, "Dry/Wet", 0.25f, 0.0f, 1.0f, 0.001f, 3 },
        { panning.getWidth(), T::generic, "Width", 1.0f, 0.0f, 1.0f, 0.001f, 0 },
        { panning.getPan(), T::generic, "Pan", 0.0f, -1.0f, 1.0f, 0.001f, 1 },
        { ring.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 0 },
    };

    expectTargets (rows);

    // Delay scale and modulation are checked apart from the target table, through their own value
    // ranges.
    EXPECT_EQ (verb.getDelayScale().committedValue, 1.0f);
    EXPECT_EQ (verb.getDelayScale().getMinValue(), 0.5f);
    EXPECT_EQ (verb.getDelayScale().getMaxValue(), 1.5f);
    EXPECT_EQ (verb.getModulation().committedValue, 0.1f);
    EXPECT_EQ (verb.getModulation().getInterval(), 0.01f);
}

TEST (ReverbImagingAnalysisDeviceTypes, PanningSwitchesAndTheirGates)
{
    DataModelDeviceBase::Ptr holder;
    auto& panning = deviceOf<DataModelPanningDevice> (1510, holder);

    EXPECT_TRUE (panning.getCompensation().committedValue);
    // Compensation defaults to on and has no gates, while the pan law below is gated.
    EXPECT_TRUE (panning.getCompensation().getCommitGates().empty());
    // The pan law defaults to sineCosine and offers four choices.
    EXPECT_EQ (panning.getPanLaw().committedValue, DataModelPanningDevice::sineCosine);
    EXPECT_EQ (texts (panning.getPanLaw()), juce::StringArray ({ "-0 dB", "-3 dB", "-4.5 dB", "-6 dB" }));
    EXPECT_EQ (panning.getPanLaw().getCommitGates(), std::vector<int> { CommitGate::silenced });
}

TEST (ReverbImagingAnalysisDeviceTypes, AnalyzerDisplaySettingsAreSilentAndItsBuffersNoPartOfTheDocument)
{
    // The document attaches the analyzer to a root, so commits and invalidation listeners run as
    // they would in use.
    DeviceDocument document (10000);
    auto& analyzer = dynamic_cast<DataModelAnalyzerDevice&> (*document.device);

    EXPECT_EQ (texts (analyzer.getDisplayMode()), juce::StringArray ({ "Spectrum", "Scope", "XY" }));
    EXPECT_EQ (texts (analyzer.getScopeTrigger()), juce::StringArray ({ "Free", "Zero", "Zero / Rising" }));
    EXPECT_EQ (analyzer.getScopeTrigger().committedValue, DataModelAnalyzerDevice::zeroRising);
    EXPECT_EQ (analyzer.getScopeGainDb().getMinValue(), -12.0f);
    EXPECT_EQ (analyzer.getScopeGainDb().getMaxValue(), 24.0f);
    EXPECT_EQ (analyzer.getScopeZoom().committedValue, 1.0f);
    EXPECT_EQ (analyzer.getScopeZoom().getMinValue(), 0.1f);
    EXPECT_EQ (analyzer.getXyGainDb().committedValue, 0.0f);

    RecordingListener listener;
    // The listener collects a record for each invalidation the root reports during the commit
    // below.
    document.root.addInvalidationListener (&listener);

    analyzer.getDisplayMode().setValue (DataModelAnalyzerDevice::xy);
    analyzer.getScopeZoom().setValue (0.5f);
    // The commit passes true, so even gated values would go through here.
    document.root.commitChanges (true);

    // The tree already holds the new mode, so it is stored. committedValue keeps its default, and
    // the analyzer is not left dirty.
    EXPECT_EQ ((int) analyzer.getDisplayMode().getTree()[DataModelIds::value], DataModelAnalyzerDevice::xy);
    EXPECT_EQ (analyzer.getDisplayMode().committedValue, DataModelAnalyzerDevice::spectrum);
    EXPECT_EQ (analyzer.getScopeZoom().committedValue, 1.0f);
    EXPECT_FALSE (analyzer.isChildValueDirty());
    // Any records that arrive must be empty; having no records passes as well.
    for (const auto& record : listener.records)
        EXPECT_TRUE (record.entries.empty() && record.channels.empty());

    // The analyzer keeps a two-channel history of 524288 samples and a one-channel spectrum of
    // 4096 bins.
    EXPECT_EQ (analyzer.getHistory().getNumChannels(), 2);
    EXPECT_EQ (analyzer.getHistory().getSize(), 524288);
    EXPECT_EQ (analyzer.getSpectrum().getNumChannels(), 1);
    EXPECT_EQ (analyzer.getSpectrum().getNumBins(), 4096);
    // Neither buffer appears as a stored child.
    EXPECT_FALSE (childTags (analyzer).contains ("uibuf"));
    EXPECT_FALSE (childTags (analyzer).contains ("uimag"));
}
} // namespace tarvex::test
