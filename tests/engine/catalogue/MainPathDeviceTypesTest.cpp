/*
 * Checks four signal-path device types that createDevice makes: distortion (1600), dual and triple
 * band splits (3100, 3150) and parametric EQ (4010). It covers their stored parameter tags,
 * capability flags, port codes, modulation targets, choice texts, commit gates, latency and the EQ
 * spectrum buffer. The table-driven tests loop over rows under SCOPED_TRACE, so a failure names
 * the type id. MainPathDevices builds one device of each type and exposes typed references to
 * them. The commit tests wrap devices in a DeviceDocument and run a pass with the playing gates
 * closed, to see which pending values wait for a silent pass.
 */
#include "CatalogueFixtures.h"

#include "catalogue/distortion/DataModelDistortionDevice.h"
#include "catalogue/filters/DataModelDualBandSplitDevice.h"
#include "catalogue/filters/DataModelParamEqDevice.h"
#include "catalogue/filters/DataModelTripleBandSplitDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

namespace tarvex::test
{
namespace
{
// One device of each type, as its own class.
struct MainPathDevices
{
    // std::tie gives a tuple of references, so a structured binding at the call site names all
    // four typed devices without copying them.
    auto refs() const { return std::tie (distortion, dual, triple, eq); }

    // The holders own the devices and must stay declared above the reference members. Members are
    // initialised in declaration order, so each deviceOf call below writes into a holder that
    // already exists.
    DataModelDeviceBase::Ptr holders[4];
    // deviceOf stores the factory's device in the holder and casts it to a reference; a type id of
    // another class makes the dynamic_cast throw std::bad_cast.
    DataModelDistortionDevice& distortion = deviceOf<DataModelDistortionDevice> (1600, holders[0]);
    DataModelDualBandSplitDevice& dual = deviceOf<DataModelDualBandSplitDevice> (3100, holders[1]);
    DataModelTripleBandSplitDevice& triple = deviceOf<DataModelTripleBandSplitDevice> (3150, holders[2]);
    DataModelParamEqDevice& eq = deviceOf<DataModelParamEqDevice> (4010, holders[3]);
};
} // namespace

TEST (MainPathDeviceTypes, EachTypeHasItsParametersFlagsAndPorts)
{
    struct Row
    {
        // Each field holds the expected value for one device type; the loop compares them one by
        // one.
        int typeId;
        juce::StringArray parameters;
        // blockUpdate is the expected hasUpdateCommand result; liveOn is true when the "on" switch
        // has no commit gates and so can commit while the engine plays.
        bool blockUpdate, liveOn;
        // Entries left out of the braces are zero, so { 1 } expects code 1 on the first port and
        // nothing on the rest.
        Ports outputs;
    };

    const Row rows[] {
        { 1600, { "ingain", "symmetry", "outgain", "disttpe", "drywet", "dcfilter" }, false, true, { 1 } },
        { 3100, { "crossfreq", "lphase" }, true, false, { 1, 2 } },
        { 3150, { "crossfreqlow", "crossfreqhi", "lphase" }, true, false, { 1, 2, 3 } },
        { 4010, { "cutoff", "q", "gain", "filtype", "anagain" }, true, true, { 1 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto device = createDevice (row.typeId, emptyTree());
        // ASSERT_NE returns from the whole test, so a null device for one row also skips every row
        // after it.
        ASSERT_NE (device, nullptr);

        // Only the type's own child tags are compared, in their stored order; the shared leading
        // tags are removed first.
        EXPECT_EQ (parameterTags (*device), row.parameters);

        EXPECT_FALSE (device->isSharedAcrossVoices());
        EXPECT_TRUE (device->hasResettableState());
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey() || device->receivesTempo());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        // The distortion and EQ switch off while playing (no gates), while both band splits keep a
        // gate on "on".
        EXPECT_EQ (device->getOn().getCommitGates().empty(), row.liveOn);
        // Each of the four types takes its single input on the first port with code 1.
        EXPECT_EQ (inputConnections (*device), (Ports { 1 }));
        // Outputs grow with the number of bands, e.g. the triple split expects codes 1, 2, 3 on
        // its first three ports.
        EXPECT_EQ (outputConnections (*device), row.outputs);

        expectRuntimeUnitOf (*device);
    }
}

TEST (MainPathDeviceTypes, TargetsHaveTheirKindsNamesRangesAndDefaults)
{
    const MainPathDevices devices;
    // refs() is const, so it works on the const fixture and the bindings are references into it.
    const auto& [distortion, dual, triple, eq] = devices.refs();

    using T = DataModelModTargetBase;
    // Each row gives a target, its kind, its name, then a default, minimum, maximum and step, and
    // finally a number that restarts at 0 for every device. For example, the EQ cutoff defaults to
    // 523.25 within 20..16000.
    const TargetRow rows[] {
        { distortion.getPreGain(), T::decibelGain, "Pre Gain", 0.0f, -12.0f, 48.0f, 0.01f, 0 },
        { distortion.getSymmetry(), T::generic, "Symmetry", 0.0f, -1.0f, 1.0f, 0.001f, 1 },
        { distortion.getPostGain(), T::decibelGain, "Post Gain", 0.0f, -100.0f, 0.0f, 0.01f, 2 },
        { distortion.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 3 },
        { dual.getCrossover(), T::frequency, "Mid", 500.0f, 20.0f, 16000.0f, 0.001f, 0 },
        { triple.getLowCrossover(), T::frequency, "Low", 500.0f, 20.0f, 16000.0f, 0.001f, 0 },
        { triple.getHighCrossover(), T::frequency, "High", 4000.0f, 20.0f, 16000.0f, 0.001f, 1 },
        { eq.getCutoff(), T::frequency, "Cutoff", 523.25f, 20.0f, 16000.0f, 0.001f, 0 },
        { eq.getQ(), T::generic, "Q", 1.0f, 0.5f, 6.0f, 0.001f, 1 },
        { eq.getGain(), T::decibelGain, "Gain", 0.0f, -36.0f, 36.0f, 0.01f, 2 },
    };

    expectTargets (rows);
}

TEST (MainPathDeviceTypes, ChoicesSwitchesAndTheirGates)
{
    const MainPathDevices devices;
    const auto& [distortion, dual, triple, eq] = devices.refs();
    // The expected gate list for values that may only change while the engine is silent.
    const std::vector<int> silenced { CommitGate::silenced };

    EXPECT_EQ (distortion.getCurve().committedValue, 0);
    // A committed value of 0 selects the first text, so the default curve is "Soft".
    EXPECT_EQ (texts (distortion.getCurve()), juce::StringArray ({ "Soft", "Medium", "Hard", "Fuzzy" }));
    EXPECT_EQ (distortion.getCurve().getCommitGates(), silenced);
    EXPECT_FALSE (distortion.getDcFilter().committedValue);
    EXPECT_EQ (distortion.getDcFilter().getCommitGates(), silenced);

    EXPECT_EQ (eq.getFilterType().committedValue, 0);
    EXPECT_EQ (texts (eq.getFilterType()), juce::StringArray ({ "Peak", "Lo Shelf", "Hi Shelf" }));
    // The filter type has no gates, unlike the distortion's curve, so the commit test below sees
    // it change while playing.
    EXPECT_TRUE (eq.getFilterType().getCommitGates().empty());
    EXPECT_EQ (eq.getAnalyserGain().committedValue, 16.0f);
    EXPECT_EQ (eq.getAnalyserGain().getMinValue(), 1.0f);
    EXPECT_EQ (eq.getAnalyserGain().getMaxValue(), 64.0f);
    EXPECT_EQ (eq.getAnalyserGain().getInterval(), 1.0f);

    // Both splits are cast to their shared base, because the braced list needs one element type.
    for (DataModelBandSplitDevice* split : { static_cast<DataModelBandSplitDevice*> (&dual), static_cast<DataModelBandSplitDevice*> (&triple) })
    {
        const auto& linearPhase = split->getLinearPhase();
        EXPECT_FALSE (linearPhase.committedValue);
        EXPECT_EQ (linearPhase.getCommitGates(), silenced);
        // The linear-phase switch also invalidates the latency channel, because toggling it
        // changes the latency the split reports.
        EXPECT_EQ (linearPhase.getInvalidationChannels(), std::vector<int> { InvalidationChannel::latency });
    }
}

TEST (MainPathDeviceTypes, BandSplitsReportTheirLatencyFromTheLiveSwitch)
{
    DataModelDeviceBase::Ptr holders[2];
    auto& dual = deviceOf<DataModelDualBandSplitDevice> (3100, holders[0]);
    auto& triple = deviceOf<DataModelTripleBandSplitDevice> (3150, holders[1]);

    for (DataModelBandSplitDevice* split : { static_cast<DataModelBandSplitDevice*> (&dual), static_cast<DataModelBandSplitDevice*> (&triple) })
    {
        // With linear phase off, the splits report no latency in either milliseconds or samples.
        EXPECT_EQ (split->getLatencyMs(), 0.0);
        EXPECT_EQ (split->getLatencySamples (44100.0), 0.0);

        // Set, not yet committed: the builder already sees the new latency.
        split->getLinearPhase().setValue (true);
        EXPECT_FALSE (split->getLinearPhase().committedValue);
        // The latency follows the pending value rather than committedValue, so it changes as soon
        // as setValue runs.
        EXPECT_EQ (split->getLatencyMs(), 48.0);
        // The sample count is milliseconds times rate over 1000: 48 × 44100 / 1000 = 2116.8 and 48
        // × 48000 / 1000 = 2304.
        EXPECT_DOUBLE_EQ (split->getLatencySamples (44100.0), 2116.8);
        EXPECT_DOUBLE_EQ (split->getLatencySamples (48000.0), 2304.0);

        split->getLinearPhase().setValue (false);
        EXPECT_EQ (split->getLatencyMs(), 0.0);
    }

    // The catalogue keeps crossed crossovers as they are; each target only clamps to its range.
    triple.getLowCrossover().frequency.setValue (3000.0f);
    // The low crossover is set above the high one, and the two commits run high first, then low.
    triple.getHighCrossover().frequency.setValue (1000.0f);
    triple.getHighCrossover().frequency.commitValueChanges();
    triple.getLowCrossover().frequency.commitValueChanges();
    // Both values stay as set: 3000 and 1000 each lie inside the 20..16000 range of their own
    // target.
    EXPECT_EQ (triple.getLowCrossover().frequency.committedValue, 3000.0f);
    EXPECT_EQ (triple.getHighCrossover().frequency.committedValue, 1000.0f);
}

TEST (MainPathDeviceTypes, LiveSwitchesCommitWhilePlayingAndGatedValuesWait)
{
    // Each DeviceDocument holds one device attached to a root, with its initial values already
    // committed.
    DeviceDocument distortion (1600), split (3100), eq (4010);
    auto& curve = dynamic_cast<DataModelDistortionDevice&> (*distortion.device).getCurve();
    auto& linearPhase = dynamic_cast<DataModelDualBandSplitDevice&> (*split.device).getLinearPhase();
    auto& filterType = dynamic_cast<DataModelParamEqDevice&> (*eq.device).getFilterType();

    // All three devices are switched off, but only as pending values.
    for (auto* document : { &distortion, &split, &eq })
        document->device->getOn().setValue (false);

    curve.setValue (2);
    linearPhase.setValue (true);
    filterType.setValue (1);

    // commitWhilePlaying closes the silenced and audition gates and then commits, so only ungated
    // values go through.
    for (auto* document : { &distortion, &split, &eq })
        document->commitWhilePlaying();

    // The ungated "on" switches of the distortion and EQ commit off, while the split's gated
    // switch keeps true. Likewise, the gated curve and linear phase keep their old values, and the
    // ungated filter type moves to 1.
    EXPECT_FALSE (distortion.device->getOn().committedValue) << "the distortion fades out by itself";
    EXPECT_FALSE (eq.device->getOn().committedValue) << "the equaliser glides to flat by itself";
    EXPECT_TRUE (split.device->getOn().committedValue) << "band splits switch in silence";
    EXPECT_EQ (curve.committedValue, 0);
    EXPECT_FALSE (linearPhase.committedValue);
    EXPECT_EQ (filterType.committedValue, 1);

    // A pass with true commits the values that waited, even though the gate flags were left
    // closed. The EQ is skipped because nothing of it is still pending.
    for (auto* document : { &distortion, &split })
        document->root.commitChanges (true);

    EXPECT_EQ (curve.committedValue, 2);
    EXPECT_FALSE (split.device->getOn().committedValue);
    EXPECT_TRUE (linearPhase.committedValue);
}

TEST (MainPathDeviceTypes, EqSpectrumIsNoPartOfTheDocument)
{
    DataModelDeviceBase::Ptr holder;
    auto& eq = deviceOf<DataModelParamEqDevice> (4010, holder);
    auto& spectrum = eq.getSpectrum();

    // The EQ spectrum buffer has one channel of 2048 bins.
    EXPECT_EQ (spectrum.getNumChannels(), 1);
    EXPECT_EQ (spectrum.getNumBins(), 2048);
    // No "uimag" child exists, so the spectrum is never written into the stored tree.
    EXPECT_FALSE (childTags (eq).contains ("uimag"));
    EXPECT_FALSE (eq.analyseOutput);

    // Restoring the unit from a stored element leaves the display alone.
    const float peak[] { 0.5f, 0.25f };
    // A first write of two values into channel 0 gives the later check a record to compare
    // against.
    spectrum.writeChannel (0, peak, 2, 10.0f);

    // The stored element carries both a "uimag" child and a filter type of 2, to show that only
    // the parameter is read back.
    auto stored = storedElement ("c1", "device", 4010);
    auto uimag = storedElement ("uimag", "float", 3.0f);
    stored.appendChild (uimag, nullptr);
    stored.appendChild (storedElement ("filtype", "int", 2), nullptr);
    eq.restoreFromTree (stored);

    // restoreFromTree keeps the same spectrum object, and its last write record is unchanged.
    EXPECT_EQ (&eq.getSpectrum(), &spectrum);
    EXPECT_EQ (spectrum.getWriteRecord (0).values[0], 0.5f);
    EXPECT_EQ (spectrum.getWriteRecord (0).count, 2);
    // Restoring sets only the pending filter type, so a commit is needed before committedValue
    // reads 2.
    eq.getFilterType().commitValueChanges();
    EXPECT_EQ (eq.getFilterType().committedValue, 2);
}
} // namespace tarvex::test
