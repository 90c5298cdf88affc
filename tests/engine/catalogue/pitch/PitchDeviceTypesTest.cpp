/*
 * Checks the pitch device types that the catalogue factory builds from their type ids. A
 * table-driven test compares each type's category, parameter tags, modulation targets, latency,
 * flags and ports. Further tests cover float ranges, choice texts, the warp device's fixed
 * latency, how the analysis size changes latency before it is committed, and which switches wait
 * for silence. Each typed reference from deviceOf points into a holder that owns the device. Each
 * DeviceDocument wraps one device in a root that commitWhilePlaying and commitChanges act on.
 */
#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/pitch/DataModelFFTPitchDevice.h"
#include "catalogue/pitch/DataModelFrequencyShifterDevice.h"
#include "catalogue/pitch/DataModelOctaverDevice.h"
#include "catalogue/pitch/DataModelPhaseAlignDevice.h"
#include "catalogue/pitch/DataModelPitchShiftDevice.h"
#include "catalogue/pitch/DataModelSpectralWarpDevice.h"
#include "catalogue/pitch/DataModelVocalPitchDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// Returns the analysis-size choice of a pitch shift device or a phase align device. Any other
// device type makes the reference dynamic_cast throw std::bad_cast.
DataModelInt& analysisSizeOf (DataModelDeviceBase& device)
{
    if (auto* pitchShift = dynamic_cast<DataModelPitchShiftDevice*> (&device))
        return pitchShift->getAnalysisSize();
    return dynamic_cast<DataModelPhaseAlignDevice&> (device).getAnalysisSize();
}

// Builds one "tag=index name" string per modulation target, in target order, for example "shift=0
// Shift". A single equality then checks each target's tag, index and display name together.
juce::StringArray targetTags (const DataModelUnitBase& unit)
{
    juce::StringArray tags;
    for (const auto* target : unit.getModTargets())
        tags.add (target->getTag().toString() + "=" + juce::String (target->getIndex()) + " " + target->getNameValue().getValueVar().toString());
    return tags;
}
} // namespace

TEST (PitchDeviceTypes, EachTypeHasItsParametersTargetsFlagsAndPorts)
{
    // liveOn is true when the device's on switch has no commit gates, so it commits while playing.
    struct Row
    {
        int typeId;
        const char* category;
        juce::StringArray parameters, targets;
        bool blockUpdate, liveOn;
        double latencyMs;
    };

    // Only 6015 (48 ms), 9510 (24 ms) and 11000 (48 ms) report latency. Those three plus 6010 have
    // update commands. 6010 is the only type whose on switch is gated.
    const Row rows[] {
        { 6000, "Pitch", { "shift", "feedback", "stspread", "drywet" }, { "shift=0 Shift", "feedback=1 Feedback", "drywet=2 Dry/Wet" }, false, true, 0.0 },
        { 6010, "Debug", { "st", "qual", "altster", "drywet" }, { "st=0 Pitch", "drywet=1 Dry/Wet" }, true, false, 0.0 },
        { 6015, "Pitch", { "st", "algo", "ffts", "drywet" }, { "st=0 Pitch", "drywet=1 Dry/Wet" }, true, true, 48.0 },
        { 6020, "Pitch", { "st", "fmt", "qtize", "drywet" }, { "st=0 Pitch", "fmt=1 Formants", "drywet=2 Dry/Wet" }, false, true, 0.0 },
        { 6030, "Pitch", { "drygain", "oc1gain", "oc2gain" }, { "drygain=0 Dry Gain", "oc1gain=1 Oct1 Gain", "oc2gain=2 Oct2 Gain" }, false, true, 0.0 },
        { 9510, "Pitch", { "spmcurve", "amount" }, { "amount=0 Amount" }, true, true, 24.0 },
        { 11000, "Special", { "ffts", "refgain" }, { "refgain=0 Ref. Mix" }, true, true, 48.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        // emptyTree gives the device no stored values, so every value checked below is a default.
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);

        EXPECT_EQ (device->getTypeCategory(), row.category);
        EXPECT_EQ (parameterTags (*device), row.parameters);
        EXPECT_EQ (targetTags (*device), row.targets);
        EXPECT_EQ (device->getLatencyMs(), row.latencyMs);
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        // Every pitch type has resettable state, unlike most routing devices.
        EXPECT_TRUE (device->hasResettableState());
        EXPECT_EQ (device->getOn().getCommitGates().empty(), row.liveOn);
        // Type 11000 is the only pitch type with a second input, on port 2.
        EXPECT_EQ (inputConnections (*device), row.typeId == 11000 ? (Ports { 1, 2 }) : (Ports { 1 }));
        EXPECT_EQ (outputConnections (*device), (Ports { 1 }));

        const auto unit = device->createSynthUnit();
        ASSERT_NE (unit, nullptr);
        // The runtime unit keeps a pointer back to the document device it was created from.
        EXPECT_EQ (dynamic_cast<SynthDeviceBase&> (*unit).documentUnit, device.get());
        // The ASSERT stops the loop before it could index past the shorter list. Each runtime slot
        // must then hold a real target.
        ASSERT_EQ (unit->modTargets.size(), device->getModTargets().size());
        for (size_t i = 0; i < unit->modTargets.size(); ++i)
            EXPECT_NE (unit->modTargets[i], nullptr) << "runtime target " << i;
    }
}

TEST (PitchDeviceTypes, RangesDefaultsAndValueTexts)
{
    // Each holder owns one device, and the typed references below point into it, so the array must
    // outlive them.
    DataModelDeviceBase::Ptr holders[7];
    auto& freqShift = deviceOf<DataModelFrequencyShifterDevice> (6000, holders[0]);
    auto& fftShift = deviceOf<DataModelFFTPitchDevice> (6010, holders[1]);
    auto& octaver = deviceOf<DataModelOctaverDevice> (6030, holders[2]);
    auto& waveAlign = deviceOf<DataModelPhaseAlignDevice> (11000, holders[3]);
    auto& pitchShift = deviceOf<DataModelPitchShiftDevice> (6015, holders[4]);
    auto& voiceShift = deviceOf<DataModelVocalPitchDevice> (6020, holders[5]);
    auto& warp = deviceOf<DataModelSpectralWarpDevice> (9510, holders[6]);

    struct Row
    {
        // Each row binds a reference to the float behind a target: generic for plain targets, gain
        // for gain targets.
        const DataModelFloat& value;
        float defaultValue, min, max, interval;
    };

    // Gain floats use an interval of 0.00001 and generic floats use 0.001. The octaver's
    // first-octave default, 0.5011872, is the linear gain for -6 dB. The warp curve's grid
    // resolution runs from 2 to 16 in steps of 2.
    const Row rows[] {
        { freqShift.getShift().generic, 0.0f, -1000.0f, 1000.0f, 0.001f },
        { freqShift.getFeedback().generic, 0.0f, 0.0f, 1.0f, 0.001f },
        { freqShift.getDryWet().generic, 1.0f, 0.0f, 1.0f, 0.001f },
        { fftShift.getPitch().generic, 0.0f, -12.0f, 12.0f, 0.001f },
        { fftShift.getDryWet().generic, 1.0f, 0.0f, 1.0f, 0.001f },
        { octaver.getDryGain().gain, 1.0f, 0.0f, 1.0f, 0.00001f },
        { octaver.getFirstOctaveGain().gain, 0.5011872f, 0.0f, 1.0f, 0.00001f },
        { octaver.getSecondOctaveGain().gain, 0.0f, 0.0f, 1.0f, 0.00001f },
        { waveAlign.getReferenceGain().gain, 1.0f, 0.0f, 1.0f, 0.00001f },
        { pitchShift.getPitch().generic, 0.0f, -12.0f, 12.0f, 0.001f },
        { pitchShift.getDryWet().generic, 1.0f, 0.0f, 1.0f, 0.001f },
        { voiceShift.getPitch().generic, 0.0f, -12.0f, 12.0f, 0.001f },
        { voiceShift.getFormants().generic, 0.0f, -1.0f, 1.0f, 0.001f },
        { voiceShift.getDryWet().generic, 1.0f, 0.0f, 1.0f, 0.001f },
        { warp.getAmount().generic, 1.0f, 0.0f, 1.0f, 0.001f },
        { warp.getCurve().getGridResX(), 2.0f, 2.0f, 16.0f, 2.0f },
        { warp.getCurve().getGridResY(), 2.0f, 2.0f, 16.0f, 2.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value.getTag().toString());
        // A new device has already committed its defaults, so committedValue equals the default
        // exactly.
        EXPECT_EQ (row.value.committedValue, row.defaultValue);
        EXPECT_EQ (row.value.getMinValue(), row.min);
        EXPECT_EQ (row.value.getMaxValue(), row.max);
        EXPECT_FLOAT_EQ (row.value.getInterval(), row.interval);
    }

    EXPECT_EQ (texts (freqShift.getStereoSpread()), juce::StringArray ({ "Off", "Spread Up/Down" }));
    EXPECT_EQ (texts (fftShift.getQuality()), juce::StringArray ({ "Low", "High" }));
    // Value 7 is past the two Quality choices and yields the last text, "High".
    EXPECT_EQ (fftShift.getQuality().getTextForValue (7), "High");
    EXPECT_FALSE (fftShift.getMidSide().committedValue);
    EXPECT_EQ (texts (waveAlign.getAnalysisSize()), juce::StringArray ({ "Snappy", "Smooth" }));
    // Value 5 likewise falls back to the last analysis-size text.
    EXPECT_EQ (waveAlign.getAnalysisSize().getTextForValue (5), "Smooth");
    EXPECT_EQ (texts (pitchShift.getAnalysisSize()), juce::StringArray ({ "Snappy", "Smooth" }));
    EXPECT_EQ (texts (pitchShift.getAlgorithm()), juce::StringArray ({ "Granular", "Spectral" }));
    // The warp curve starts with two points.
    EXPECT_EQ (warp.getCurve().getCommittedPoints().size(), 2);
}

TEST (PitchDeviceTypes, WarpReportsTwentyFourMillisecondsWhateverItsCurve)
{
    DataModelDeviceBase::Ptr holder;
    auto& warp = deviceOf<DataModelSpectralWarpDevice> (9510, holder);
    UserCurveData data;
    // Moving point 1 and lowering the amount to 0.3 still leaves the reported latency at 24 ms.
    data.movePoint (1, 1.0f, 0.2f);
    warp.getCurve().setPoints (data);
    warp.getAmount().generic.setValue (0.3f);
    EXPECT_EQ (warp.getLatencyMs(), 24.0);
}

// Runs the same checks on both device types that have an analysis size. The default, 1 ("Smooth"),
// gives 48 ms.
TEST (PitchDeviceTypes, AnalysisSizeSetsTheLatencyBeforeItsCommit)
{
    for (const int typeId : { 6015, 11000 })
    {
        SCOPED_TRACE (typeId);
        DeviceDocument document (typeId);
        auto& device = *document.device;
        auto& size = analysisSizeOf (device);
        EXPECT_EQ (device.getLatencyMs(), 48.0);
        // Changing the analysis size signals only the latency channel.
        EXPECT_EQ (size.getInvalidationChannels(), std::vector<int> { InvalidationChannel::latency });

        // At 64 kHz the blocks of both sizes (4096 and 2048) outlast 48 and 24 ms.
        EXPECT_DOUBLE_EQ (device.getLatencySamples (48000.0), 2304.0);
        // 48 ms at 64 kHz is 3072 samples, which is shorter than the 4096-sample block, so the
        // block length is reported instead. At 48 kHz, 48 ms × 48 = 2304.
        EXPECT_DOUBLE_EQ (device.getLatencySamples (64000.0), 4096.0);

        // Latency follows the current value straight away; no commit is needed.
        size.setValue (0);
        EXPECT_EQ (device.getLatencyMs(), 24.0);
        // 24 ms × 48 kHz = 1152 samples. At 64 kHz, 24 × 64 = 1536 is shorter than the 2048 block,
        // so 2048 is reported.
        EXPECT_DOUBLE_EQ (device.getLatencySamples (48000.0), 1152.0);
        EXPECT_DOUBLE_EQ (device.getLatencySamples (64000.0), 2048.0);
        // The analysis size is held back while playing, so it stays committed at 1. Latency still
        // reads the current value, 0, and stays at 24 ms.
        document.commitWhilePlaying();
        EXPECT_EQ (size.committedValue, 1);
        EXPECT_EQ (device.getLatencyMs(), 24.0);

        // Stored values outside the range count as their nearest end.
        size.getTree().setProperty (DataModelIds::value, 5, nullptr);
        // 5 is above the maximum of 1 and counts as 1 (48 ms). -3 is below 0 and counts as 0 (24
        // ms).
        EXPECT_EQ (device.getLatencyMs(), 48.0);
        size.getTree().setProperty (DataModelIds::value, -3, nullptr);
        EXPECT_EQ (device.getLatencyMs(), 24.0);
    }
}

TEST (PitchDeviceTypes, ChoicesWaitForSilenceAndFftShiftSwitchesOnlyInSilence)
{
    DeviceDocument freqShift (6000), fftShift (6010), voiceShift (6020);
    auto& quantise = dynamic_cast<DataModelVocalPitchDevice&> (*voiceShift.device).getQuantise();
    // Quantise has no gate, so the playing commit below takes it.
    quantise.setValue (true);
    auto& spread = dynamic_cast<DataModelFrequencyShifterDevice&> (*freqShift.device).getStereoSpread();
    auto& fft = dynamic_cast<DataModelFFTPitchDevice&> (*fftShift.device);

    spread.setValue (1);
    fft.getQuality().setValue (1);
    fft.getMidSide().setValue (true);
    // The FFT shifter's on switch is gated, unlike the frequency shifter's, which is set off on
    // the next line.
    fft.getOn().setValue (false);
    freqShift.device->getOn().setValue (false);

    // A commit while playing takes only values without a gate and leaves gated ones pending.
    for (auto* document : { &freqShift, &fftShift, &voiceShift })
        document->commitWhilePlaying();

    EXPECT_TRUE (quantise.committedValue);
    EXPECT_FALSE (freqShift.device->getOn().committedValue);
    EXPECT_TRUE (fft.getOn().committedValue);
    // Stereo spread, quality and mid/side all stayed at their defaults, so each is gated.
    EXPECT_EQ (spread.committedValue, 0);
    EXPECT_EQ (fft.getQuality().committedValue, 0);
    EXPECT_FALSE (fft.getMidSide().committedValue);

    // commitChanges (true) on the root then commits the values that the playing commit held back.
    for (auto* document : { &freqShift, &fftShift })
        document->root.commitChanges (true);

    EXPECT_FALSE (fft.getOn().committedValue);
    EXPECT_EQ (spread.committedValue, 1);
    EXPECT_EQ (fft.getQuality().committedValue, 1);
    EXPECT_TRUE (fft.getMidSide().committedValue);
}
} // namespace tarvex::test
