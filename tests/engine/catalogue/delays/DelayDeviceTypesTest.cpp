/*
 * Checks the six delay device types, which the casts below tie to type ids: tape 5000, shift 5010,
 * repeater 5100, fixed 5200, multitap 5300 and grain 5400. Static checks use devices made by
 * createDevice or deviceOf. Tests about commits use a DeviceDocument instead: commitWhilePlaying
 * commits values that have no commit gate, while gated ones wait for root.commitChanges(true). The
 * helpers flatten a unit's mod targets into "tag=index name" strings and read a multitap's taps as
 * TapValues of live values. storedTap and storedContainer build the stored trees that drive the
 * restoreFromTree tests of the tap container.
 */
#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/delays/DataModelFixedDelayDevice.h"
#include "catalogue/delays/DataModelGrainDelayDevice.h"
#include "catalogue/delays/DataModelMultitapDelayDevice.h"
#include "catalogue/delays/DataModelRepeaterDevice.h"
#include "catalogue/delays/DataModelShiftDelayDevice.h"
#include "catalogue/delays/DataModelTapeDelayDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvex::test
{
namespace
{
// Each target becomes one string such as "dlytime=0 Delay", so one array comparison checks the
// order, index and display name of every target.
juce::StringArray targetTags (const DataModelUnitBase& unit)
{
    juce::StringArray tags;
    for (const auto* target : unit.getModTargets())
        tags.add (target->getTag().toString() + "=" + juce::String (target->getIndex()) + " " + target->getNameValue().getValueVar().toString());
    return tags;
}

// The four live values of one tap. The defaulted == compares floats exactly, so the expected
// values are written as the exact results the code gives (0.25, 0.5, 3.0).
struct TapValues
{
    float seconds, pan, gain, feedback;
    bool operator== (const TapValues&) const = default;
};

// Lets gtest print a TapValues when a comparison fails.
std::ostream& operator<< (std::ostream& os, const TapValues& t)
{
    return os << "{" << t.seconds << " s, pan " << t.pan << ", gain " << t.gain << ", fb " << t.feedback << "}";
}

// The reference dynamic_cast throws std::bad_cast if any element is not a
// DataModelMultitapDelayTap, so this is only called on tap containers. Time is read through the
// time source's time value.
std::vector<TapValues> liveTaps (const DataModelMultitapDelayTapContainer& taps)
{
    std::vector<TapValues> values;
    for (int i = 0; i < taps.getNumElements(); ++i)
    {
        const auto& tap = dynamic_cast<const DataModelMultitapDelayTap&> (*taps.getElement (i));
        values.push_back ({ tap.getTime().getTimeValue().getLiveValue(), tap.getPan().getLiveValue(),
                            tap.getGain().getLiveValue(), tap.getFeedback().getLiveValue() });
    }
    return values;
}

// A stored tap element, as a document holds it.
juce::ValueTree storedTap (const char* tag, float seconds, float pan)
{
    // The tap element's value is 1, the same value a new tap reports. Time is stored as a "tval"
    // float inside a "taptime" time source. Gain and feedback are left out, so restored taps keep
    // their defaults of 0.5 and 0.
    auto tap = storedElement (tag, "mtdelaytap", 1);
    auto time = storedElement ("taptime", "timesource", 0);
    time.appendChild (storedElement ("tval", "float", seconds), nullptr);
    tap.appendChild (time, nullptr);
    tap.appendChild (storedElement ("tappan", "float", pan), nullptr);
    return tap;
}

juce::ValueTree storedContainer (int selected, const char* containedType = "mtdelaytap")
{
    // The container's value holds its selected index, and containedtype names the kind of element
    // it accepts.
    auto container = storedElement ("delaytaps", "container", selected);
    container.setProperty (DataModelIds::containedtype, containedType, nullptr);
    return container;
}
} // namespace

TEST (DelayDeviceTypes, EachTypeHasItsParametersFlagsAndPorts)
{
    struct Row
    {
        int typeId;
        juce::StringArray parameters;
        bool blockUpdate, tempo, liveOn;
    };

    // The columns are the type id, the parameter tags in order, hasUpdateCommand, receivesTempo,
    // and whether "on" commits live (no commit gates).
    const Row rows[] {
        { 5000, { "stmode", "dlytime", "feedback", "filtertpe", "filteredt", "cutoff", "q", "drive", "drywet" }, true, false, true },
        { 5010, { "stmode", "dlytime", "feedback", "filteredt", "lowcut", "hicut", "shift", "drywet" }, true, false, true },
        { 5100, { "repmode", "repon", "reptime", "repfreq", "speed", "drywet" }, false, false, true },
        { 5200, { "dlytime", "dlyislat" }, true, false, false },
        { 5300, { "delaytaps", "fbmode", "damp", "drywet" }, true, true, true },
        { 5400, { "dlytime", "pitch", "rate", "feedback", "drywet" }, false, false, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);

        EXPECT_EQ (device->getTypeCategory(), "Delay");
        EXPECT_EQ (parameterTags (*device), row.parameters);
        EXPECT_EQ (device->getLatencyMs(), 0.0);
        EXPECT_FALSE (device->isSharedAcrossVoices());
        EXPECT_TRUE (device->hasResettableState());
        EXPECT_EQ (device->hasUpdateCommand(), row.blockUpdate);
        EXPECT_EQ (device->receivesTempo(), row.tempo);
        EXPECT_FALSE (device->receivesNoteOn() || device->receivesNoteOff() || device->receivesKey());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        // The fixed delay (5200) is the only row whose "on" carries a gate. The latency test below
        // shows it is CommitGate::silenced.
        EXPECT_EQ (device->getOn().getCommitGates().empty(), row.liveOn);
        EXPECT_EQ (inputConnections (*device), (Ports { 1 }));
        EXPECT_EQ (outputConnections (*device), (Ports { 1 }));

        expectRuntimeUnitOf (*device);
    }
}

TEST (DelayDeviceTypes, TargetsHaveTheirIndicesAndNames)
{
    // The fixed delay has no mod targets; the other five list them in index order.
    const std::pair<int, juce::StringArray> rows[] {
        { 5000, { "dlytime=0 Delay", "feedback=1 Feedback", "cutoff=2 Cutoff", "q=3 Q", "drive=4 Drive", "drywet=5 Dry/Wet" } },
        { 5010, { "dlytime=0 Delay", "feedback=1 Feedback", "lowcut=2 Low Cut", "hicut=3 High Cut", "shift=4 Shift", "drywet=5 Dry/Wet" } },
        { 5100, { "repon=0 Trigger", "reptime=1 Duration", "repfreq=2 Frequency", "speed=3 Speed", "drywet=4 Dry/Wet" } },
        { 5200, {} },
        { 5300, { "damp=0 Damping", "drywet=1 Dry/Wet" } },
        { 5400, { "dlytime=0 Delay", "pitch=1 Pitch", "rate=2 Rate", "feedback=3 Feedback", "drywet=4 Dry/Wet" } },
    };

    for (const auto& [typeId, targets] : rows)
        EXPECT_EQ (targetTags (*createDevice (typeId, emptyTree())), targets) << typeId;
}

TEST (DelayDeviceTypes, RangesDefaultsAndValueTexts)
{
    // The holders keep the devices alive while the typed references from deviceOf are in use.
    DataModelDeviceBase::Ptr holders[6];
    auto& tape = deviceOf<DataModelTapeDelayDevice> (5000, holders[0]);
    auto& shift = deviceOf<DataModelShiftDelayDevice> (5010, holders[1]);
    auto& repeater = deviceOf<DataModelRepeaterDevice> (5100, holders[2]);
    auto& fixed = deviceOf<DataModelFixedDelayDevice> (5200, holders[3]);
    auto& multitap = deviceOf<DataModelMultitapDelayDevice> (5300, holders[4]);
    auto& grain = deviceOf<DataModelGrainDelayDevice> (5400, holders[5]);

    struct Row
    {
        const DataModelFloat& value;
        float defaultValue, min, max, interval;
    };

    // The rows hold references into those devices, so they rely on the holders above. The multitap
    // damping is the only row with a 0.01 interval.
    const Row rows[] {
        { tape.getFeedback().generic, 0.0f, 0.0f, 1.0f, 0.001f },
        { tape.getCutoff().frequency, 523.25f, 20.0f, 16000.0f, 0.001f },
        { tape.getQ().generic, 0.0f, 0.0f, 1.0f, 0.001f },
        { tape.getDryWet().generic, 0.5f, 0.0f, 1.0f, 0.001f },
        { shift.getLowCut().frequency, 20.0f, 20.0f, 16000.0f, 0.001f },
        { shift.getHighCut().frequency, 16000.0f, 20.0f, 16000.0f, 0.001f },
        { shift.getShift().generic, 0.0f, -200.0f, 200.0f, 0.001f },
        { repeater.getFrequency().frequency, 440.0f, 16.0f, 16000.0f, 0.001f },
        { repeater.getSpeed().generic, 1.0f, 0.0f, 1.0f, 0.001f },
        { repeater.getDryWet().generic, 1.0f, 0.0f, 1.0f, 0.001f },
        { repeater.getTrigger().switchValue, 0.0f, 0.0f, 1.0f, 0.001f },
        { fixed.getDelayTime(), 0.0f, 0.0f, 1000.0f, 0.001f },
        { multitap.getDamping().generic, 0.0f, 0.0f, 1.0f, 0.01f },
        { multitap.getDryWet().generic, 0.5f, 0.0f, 1.0f, 0.001f },
        { grain.getPitch().generic, 0.0f, -24.0f, 12.0f, 0.001f },
        { grain.getRate().generic, 1.0f, 1.0f, 100.0f, 0.001f },
        { grain.getDryWet().generic, 0.5f, 0.0f, 1.0f, 0.001f },
        { grain.getDelayTime().position, 0.5f, 0.0f, 1.0f, 0.001f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value.getTag().toString());
        EXPECT_EQ (row.value.committedValue, row.defaultValue);
        EXPECT_EQ (row.value.getMinValue(), row.min);
        EXPECT_EQ (row.value.getMaxValue(), row.max);
        EXPECT_EQ (row.value.getInterval(), row.interval);
    }

    // At 120 the grain delay's from and to give durations of 0 s and 1 s, and the to time can
    // reach 5.
    EXPECT_EQ (grain.getDelayTime().from.getDurationSeconds (120.0), 0.0);
    EXPECT_EQ (grain.getDelayTime().to.getDurationSeconds (120.0), 1.0);
    EXPECT_EQ (grain.getDelayTime().to.getTimeValue().getMaxValue(), 5.0f);

    EXPECT_EQ (texts (tape.getStereoMode()), juce::StringArray ({ "Normal", "Ping Pong" }));
    EXPECT_EQ (texts (shift.getStereoMode()), juce::StringArray ({ "Normal", "Ping Pong" }));
    EXPECT_EQ (texts (tape.getFilterType()), juce::StringArray ({ "Off", "LP12", "LP24", "BP12", "BP24", "HP12", "HP24", "Vintage LP12",
                                                                  "Vintage LP24", "Vintage HP12", "Vintage HP24" }));
    EXPECT_EQ (texts (repeater.getMode()), juce::StringArray ({ "Duration", "Frequency" }));
    EXPECT_EQ (texts (multitap.getFeedbackMode()), juce::StringArray ({ "Normal", "Wide", "Spread" }));
    EXPECT_FALSE (fixed.getDelayIsLatency().committedValue);
}

TEST (DelayDeviceTypes, ChoicesCommitLiveOrInSilenceAndClampToTheirRange)
{
    // Each device gets its own document, so each can be committed separately.
    DeviceDocument tape (5000), repeater (5100), multitap (5300), fixed (5200);
    auto& filterType = dynamic_cast<DataModelTapeDelayDevice&> (*tape.device).getFilterType();
    auto& stereoMode = dynamic_cast<DataModelTapeDelayDevice&> (*tape.device).getStereoMode();
    auto& mode = dynamic_cast<DataModelRepeaterDevice&> (*repeater.device).getMode();
    auto& feedbackMode = dynamic_cast<DataModelMultitapDelayDevice&> (*multitap.device).getFeedbackMode();
    auto& delayTime = dynamic_cast<DataModelFixedDelayDevice&> (*fixed.device).getDelayTime();

    // Every value except the repeater mode is out of range. The filter type has 11 texts (0..10),
    // the feedback mode has 3 (0..2), and the fixed delay time tops out at 1000.
    filterType.setValue (11);
    stereoMode.setValue (1);
    mode.setValue (1);
    feedbackMode.setValue (3);
    delayTime.setValue (2000.0f);

    // A value pass while playing commits only the repeater mode (0 to 1). The other edits are held
    // back by their gates and keep their defaults.
    for (auto* document : { &tape, &repeater, &multitap, &fixed })
        document->commitWhilePlaying();

    EXPECT_EQ (mode.committedValue, 1);
    EXPECT_EQ (filterType.committedValue, 0);
    EXPECT_EQ (stereoMode.committedValue, 0);
    EXPECT_EQ (feedbackMode.committedValue, 0);
    EXPECT_EQ (delayTime.committedValue, 0.0f);

    // The repeater is left out because its mode is already committed. The committed values come
    // out clamped: 11 becomes 10, 3 becomes 2, and 2000 becomes 1000.
    for (auto* document : { &tape, &multitap, &fixed })
        document->root.commitChanges (true);

    EXPECT_EQ (filterType.committedValue, 10) << "Vintage HP24";
    EXPECT_EQ (stereoMode.committedValue, 1);
    EXPECT_EQ (feedbackMode.committedValue, 2) << "Spread";
    EXPECT_EQ (delayTime.committedValue, 1000.0f);
}

TEST (DelayDeviceTypes, FilterEditIsSilentInTapeDelayAndOrdinaryInShiftDelay)
{
    DeviceDocument tape (5000), shift (5010);
    auto& tapeEdit = dynamic_cast<DataModelTapeDelayDevice&> (*tape.device).getFilterEdit();
    auto& shiftEdit = dynamic_cast<DataModelShiftDelayDevice&> (*shift.device).getFilterEdit();

    // A silent node starts clean, with neither values nor structure marked dirty.
    EXPECT_EQ (tapeEdit.getNodeRole(), NodeRole::silent);
    EXPECT_FALSE (tapeEdit.isValueDirty() || tapeEdit.isStructureDirty());
    EXPECT_EQ (shiftEdit.getNodeRole(), NodeRole::plain);

    // A device that records its subtree's changes on a channel hears the Shift Dly's value only.
    RecordingListener tapeListener, shiftListener;
    // Both devices are put on the graph channel, so changes under them reach the listeners on
    // their roots.
    tape.device->addInvalidationChannel (InvalidationChannel::graph);
    shift.device->addInvalidationChannel (InvalidationChannel::graph);
    tape.root.addInvalidationListener (&tapeListener);
    shift.root.addInvalidationListener (&shiftListener);

    tapeEdit.setValue (true);
    shiftEdit.setValue (true);

    // Both are stored; only the Shift Dly's change is heard and committed.
    EXPECT_TRUE (static_cast<bool> (tapeEdit.getTree()[DataModelIds::value]));
    EXPECT_TRUE (static_cast<bool> (shiftEdit.getTree()[DataModelIds::value]));
    EXPECT_FALSE (tapeEdit.isValueDirty());
    EXPECT_TRUE (shiftEdit.isValueDirty());

    // The tape delay's listener still gets one record, but it has no entries: the silent edit is
    // stored in the tree without being reported.
    ASSERT_EQ (tapeListener.records.size(), 1u);
    EXPECT_TRUE (tapeListener.records[0].entries.empty());
    ASSERT_EQ (shiftListener.records.size(), 1u);
    ASSERT_EQ (shiftListener.records[0].entries.size(), 1u);
    EXPECT_EQ (shiftListener.records[0].entries[0].child, &shiftEdit);

    shift.commitWhilePlaying();
    EXPECT_TRUE (shiftEdit.committedValue);

    // The listeners are declared after the documents and so are destroyed first. They are removed
    // from the roots here, before that happens.
    tape.root.removeInvalidationListener (&tapeListener);
    shift.root.removeInvalidationListener (&shiftListener);
}

TEST (DelayDeviceTypes, FixedDelayReportsItsLiveTimeAsLatencyWhenAskedTo)
{
    DataModelDeviceBase::Ptr holder;
    auto& fixed = deviceOf<DataModelFixedDelayDevice> (5200, holder);
    // The delay time, the latency switch and "on" all report on the latency channel. The time and
    // "on" also wait for silence before they commit.
    const std::vector<int> latency { InvalidationChannel::latency };
    const std::vector<int> silenced { CommitGate::silenced };

    EXPECT_EQ (fixed.getDelayTime().getInvalidationChannels(), latency);
    EXPECT_EQ (fixed.getDelayTime().getCommitGates(), silenced);
    EXPECT_EQ (fixed.getDelayIsLatency().getInvalidationChannels(), latency);
    EXPECT_TRUE (fixed.getDelayIsLatency().getCommitGates().empty());
    EXPECT_EQ (fixed.getOn().getInvalidationChannels(), latency);
    EXPECT_EQ (fixed.getOn().getCommitGates(), silenced);

    // While "delay is latency" is off, a 250 ms delay time is not reported.
    fixed.getDelayTime().setValue (250.0f);
    EXPECT_EQ (fixed.getLatencyMs(), 0.0) << "not reported as latency";

    // Set in the tree, not committed: the builder already sees it.
    fixed.getDelayIsLatency().setValue (true);
    EXPECT_FALSE (fixed.getDelayIsLatency().committedValue);
    EXPECT_EQ (fixed.getLatencyMs(), 250.0);
    // 250 ms at 48 kHz: 0.25 s × 48000 = 12000 samples.
    EXPECT_DOUBLE_EQ (fixed.getLatencySamples (48000.0), 12000.0);

    // Turning the device off drops the reported latency to 0. It is turned on again for the rows
    // below.
    fixed.getOn().setValue (false);
    EXPECT_EQ (fixed.getLatencyMs(), 0.0);
    fixed.getOn().setValue (true);

    // The report follows the time the unit can delay by: held to 0..1000 ms.
    const std::pair<float, double> times[] {
        { 10.5f, 10.5 }, { 1000.0f, 1000.0 }, { 2000.0f, 1000.0 }, { -5.0f, 0.0 },
        { std::numeric_limits<float>::quiet_NaN(), 0.0 }, { std::numeric_limits<float>::infinity(), 1000.0 },
    };

    for (const auto& [stored, reported] : times)
    {
        // The value is written straight into the tree, skipping setValue, so stored values outside
        // the range reach getLatencyMs.
        fixed.getDelayTime().getTree().setProperty (DataModelIds::value, stored, nullptr);
        EXPECT_EQ (fixed.getLatencyMs(), reported) << stored;
    }
}

TEST (DelayDeviceTypes, NewMultitapHoldsTwoTapsAndTakesAtMostEight)
{
    DataModelDeviceBase::Ptr holder;
    auto& multitap = deviceOf<DataModelMultitapDelayDevice> (5300, holder);
    auto& taps = multitap.getTaps();

    EXPECT_EQ (taps.getContainedType(), "mtdelaytap");
    EXPECT_EQ (taps.getUpdateMode(), UpdateMode::immediate) << "committed on the thread that reads it";
    EXPECT_EQ (taps.getSelectedIndex(), 0);
    // A new multitap starts with two taps at 0.25 s and 0.5 s, panned -0.25 and 0.25, each with
    // gain 0.5 and feedback 0.
    EXPECT_EQ (liveTaps (taps), (std::vector<TapValues> { { 0.25f, -0.25f, 0.5f, 0.0f }, { 0.5f, 0.25f, 0.5f, 0.0f } }));

    const auto& first = dynamic_cast<const DataModelMultitapDelayTap&> (*taps.getElement (0));
    EXPECT_EQ (first.getType(), "mtdelaytap");
    // Tap elements carry value 1, the same value storedTap writes.
    EXPECT_EQ ((int) first.getValueVar(), 1);
    EXPECT_EQ (childTags (first), juce::StringArray ({ "taptime", "tapgain", "tapfb", "tappan" }));
    EXPECT_EQ (first.getTime().getMode(), DataModelTimeSource::durationMode);
    EXPECT_EQ (first.getTime().getTimeValue().getMinValue(), 0.001f);
    EXPECT_EQ (first.getTime().getTimeValue().getMaxValue(), 5.0f);
    EXPECT_EQ (first.getFeedback().getMaxValue(), 0.9f);
    // New taps get tags that start with "c". The restore test below relies on this to tell them
    // from stored tags.
    EXPECT_TRUE (first.getTag().toString().startsWith ("c"));

    // Six more taps at 0.5, 1.0 … 3.0 s bring the count to the limit of 8.
    for (int i = 0; i < 6; ++i)
        multitap.addTap (0.5f * (float) (i + 1), 0.0f);

    EXPECT_EQ (taps.getNumElements(), 8);
    // A ninth tap is ignored: the count stays 8 and the last tap is still the 3.0 s one (0.5 × 6).
    multitap.addTap (4.0f, 1.0f);
    EXPECT_EQ (taps.getNumElements(), 8);
    EXPECT_EQ (liveTaps (taps).back(), (TapValues { 3.0f, 0.0f, 0.5f, 0.0f }));
}

TEST (DelayDeviceTypes, TapContainerRestoresFromAtMostEightStoredChildren)
{
    DataModelDeviceBase::Ptr holder;
    auto& multitap = deviceOf<DataModelMultitapDelayDevice> (5300, holder);
    auto& taps = multitap.getTaps();

    // Ten tap children: taps from the first 8, with their values and new tags.
    auto ten = storedContainer (3);
    for (int i = 0; i < 10; ++i)
        ten.appendChild (storedTap (("t" + juce::String (i)).toRawUTF8(), 0.1f * (float) (i + 1), -0.5f), nullptr);

    taps.restoreFromTree (ten);
    ASSERT_EQ (taps.getNumElements(), 8);
    EXPECT_EQ (taps.getSelectedIndex(), 3);
    // The eighth tap comes from child 7, with time 0.1 × 8 = 0.8 s and the stored pan of -0.5.
    EXPECT_EQ (liveTaps (taps)[7], (TapValues { 0.8f, -0.5f, 0.5f, 0.0f }));

    // Every restored tap gets a new tag instead of the stored "t…" tag.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (taps.getElement (i)->getTag().toString().startsWith ("t")) << i;

    // A child of another kind among the first 8 counts but gives no tap.
    auto mixed = storedContainer (9);
    for (int i = 0; i < 10; ++i)
        mixed.appendChild (i == 2 ? storedElement ("x", "float", 1.0f) : storedTap (("t" + juce::String (i)).toRawUTF8(), 1.0f, 0.0f), nullptr);

    taps.restoreFromTree (mixed);
    EXPECT_EQ (taps.getNumElements(), 7);
    EXPECT_EQ (taps.getSelectedIndex(), -1) << "outside the taps";

    // Another kind of container, or of contained element, changes nothing.
    const auto before = liveTaps (taps);
    auto wrongType = storedContainer (0);
    wrongType.setProperty (DataModelIds::type, "float", nullptr);
    auto wrongContained = storedContainer (0, "device");

    // Each stored container has a valid tap appended. Restoring from it must still leave the live
    // taps exactly as they were before.
    for (auto stored : { wrongType, wrongContained })
    {
        stored.appendChild (storedTap ("t", 2.0f, 1.0f), nullptr);
        taps.restoreFromTree (stored);
        EXPECT_EQ (liveTaps (taps), before);
    }

    // A stored tap of another kind leaves a tap as it is.
    auto& tap = dynamic_cast<DataModelMultitapDelayTap&> (*taps.getElement (0));
    auto notATap = storedTap ("t", 3.0f, 1.0f);
    notATap.setProperty (DataModelIds::type, "device", nullptr);
    // The element's type is "device", not "mtdelaytap", so this restore leaves the tap's values
    // alone.
    tap.restoreFromTree (notATap);
    EXPECT_EQ (liveTaps (taps)[0], before[0]);
}

TEST (DelayDeviceTypes, TheDeviceRestoresItsTapsFromAStoredDevice)
{
    DataModelDeviceBase::Ptr holder;
    auto& multitap = deviceOf<DataModelMultitapDelayDevice> (5300, holder);

    // A stored device with a one-tap container and a feedback mode of 1. Restoring the device
    // passes each child to its own node.
    auto stored = storedElement ("c1", "device", 5300);
    auto container = storedContainer (0);
    container.appendChild (storedTap ("a", 1.5f, 0.75f), nullptr);
    stored.appendChild (container, nullptr);
    stored.appendChild (storedElement ("fbmode", "int", 1), nullptr);

    multitap.restoreFromTree (stored);
    // The stored tap has no gain or feedback, so it comes back with the defaults 0.5 and 0.
    EXPECT_EQ (liveTaps (multitap.getTaps()), (std::vector<TapValues> { { 1.5f, 0.75f, 0.5f, 0.0f } }));
    EXPECT_EQ (multitap.getFeedbackMode().getLiveValue(), 1);
}

TEST (DelayDeviceTypes, TapListCommitsInTheValuePass)
{
    DeviceDocument document (5300);
    auto& multitap = dynamic_cast<DataModelMultitapDelayDevice&> (*document.device);
    auto& taps = multitap.getTaps();
    // The committed tap list is separate from the live elements and starts with the two default
    // taps.
    ASSERT_EQ (taps.getCommittedTyped().size(), 2u);

    // Adding a tap changes the tree and the live elements only. The committed list keeps 2 taps
    // until the next value pass.
    multitap.addTap (1.0f, 0.0f);
    EXPECT_EQ (taps.getCommittedTyped().size(), 2u);

    document.commitWhilePlaying();
    ASSERT_EQ (taps.getCommittedTyped().size(), 3u);
    // The new tap's 1.0 s time is committed along with it: a duration of 1.0 s at 120.
    EXPECT_EQ (taps.getCommittedTyped()[2]->getTime().getDurationSeconds (120.0), 1.0);

    // A removed tap leaves the committed list at the next value pass.
    taps.getTree().removeChild (0, nullptr);
    EXPECT_EQ (taps.getCommittedTyped().size(), 3u);
    document.commitWhilePlaying();
    EXPECT_EQ (taps.getCommittedTyped().size(), 2u);
}
} // namespace tarvex::test
