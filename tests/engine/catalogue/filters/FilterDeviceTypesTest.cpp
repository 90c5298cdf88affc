/*
 * Checks that the six filter catalogue types come out with the expected parameter tags, flags,
 * ports, modulation targets, choice lists, commit gates, latency and value clamping. FilterDevices
 * builds one device of each concrete class for the tests that need typed getters. The table-driven
 * tests instead create each type by id through createDevice. Commit behaviour runs through
 * DeviceDocument, whose commitWhilePlaying leaves gated values pending until the root's
 * commitChanges (true). The splash filter's surface hand-over is tested as a single-slot exchange
 * between offerSurface and takeSurface.
 */
#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/filters/DataModelFormantFilterDevice.h"
#include "catalogue/filters/DataModelMultimodeFilterDevice.h"
#include "catalogue/filters/DataModelQuadBandSplitDevice.h"
#include "catalogue/filters/DataModelSixBandSplitDevice.h"
#include "catalogue/filters/DataModelSplashFilterDevice.h"
#include "catalogue/filters/DataModelToneDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/SynthDeviceBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// One device of each filter type, as its own class.
struct FilterDevices
{
    // Declared before the references so that, by member initialisation order, the array already
    // exists when each deviceOf call below is given one of its slots.
    DataModelDeviceBase::Ptr holders[6];
    DataModelQuadBandSplitDevice& quad = deviceOf<DataModelQuadBandSplitDevice> (3200, holders[0]);
    DataModelSixBandSplitDevice& six = deviceOf<DataModelSixBandSplitDevice> (3250, holders[1]);
    DataModelMultimodeFilterDevice& multi = deviceOf<DataModelMultimodeFilterDevice> (4000, holders[2]);
    DataModelFormantFilterDevice& vowel = deviceOf<DataModelFormantFilterDevice> (4050, holders[3]);
    DataModelSplashFilterDevice& splash = deviceOf<DataModelSplashFilterDevice> (4060, holders[4]);
    DataModelToneDevice& tone = deviceOf<DataModelToneDevice> (4080, holders[5]);

    // Both band-split types as their shared base, so the linear-phase and latency checks run once
    // for each split type.
    std::vector<DataModelBandSplitDevice*> splits() { return { &quad, &six }; }
};

// Gate list carried by values that must wait for a silent commit; commitWhilePlaying leaves such
// values pending, as the live-switch test shows for On.
const std::vector<int> silenced { CommitGate::silenced };
} // namespace

TEST (FilterDeviceTypes, EachTypeHasItsParametersInOrderFlagsAndPorts)
{
    struct Row
    {
        int typeId;
        juce::StringArray parameters;
        bool liveOn;
        Ports outputs;
    };

    // Per type: its parameter tags in creation order, whether On has no commit gates, and its
    // output ports. Band splits have one output per band, so four for the three-crossover type and
    // six for the five-crossover type.
    const Row rows[] {
        { 3200, { "crossfreqlow", "crossfreqmid", "crossfreqhi", "lphase" }, false, { 1, 2, 3, 4 } },
        { 3250, { "crossfreqlow", "crossfreqlowmid", "crossfreqhimid", "crossfreqlowhi", "crossfreqhihi", "lphase" }, false,
          { 1, 2, 3, 4, 5, 6 } },
        { 4000, { "cutoff", "q", "drive", "filtertpe", "drywet" }, false, { 1 } },
        { 4050, { "filtertpe", "vowel", "q", "drywet" }, true, { 1 } },
        { 4060, { "freq", "gain", "tension", "damp", "spread" }, true, { 1 } },
        { 4080, { "lowamt", "midamt", "highamt" }, true, { 1 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        // Created from an empty tree, so every value holds its default.
        const auto device = createDevice (row.typeId, emptyTree());
        ASSERT_NE (device, nullptr);

        EXPECT_EQ (device->getTypeCategory(), "Filter");
        EXPECT_EQ (parameterTags (*device), row.parameters);
        EXPECT_FALSE (device->isSharedAcrossVoices());
        EXPECT_TRUE (device->hasUpdateCommand());
        EXPECT_TRUE (device->publishesToUi() && device->clampsOutputs() && device->tracksOutputPeaks());
        // A live On switch is one with no commit gates: for 4050 the gate list must be empty, for
        // 3200 it must not be.
        EXPECT_EQ (device->getOn().getCommitGates().empty(), row.liveOn);
        EXPECT_EQ (inputConnections (*device), (Ports { 1 }));
        EXPECT_EQ (outputConnections (*device), row.outputs);

        expectRuntimeUnitOf (*device);
    }
}

TEST (FilterDeviceTypes, TargetsHaveTheirKindsNamesIndicesRangesAndDefaults)
{
    FilterDevices d;

    using T = DataModelModTargetBase;
    // Each row is target, kind, name, default, minimum, maximum, step and index; the index is the
    // target's position in its device's list, so the six-band split numbers its crossovers 0 to 4.
    const TargetRow rows[] {
        { d.quad.getCrossover (0), T::frequency, "Low", 200.0f, 20.0f, 16000.0f, 0.001f, 0 },
        { d.quad.getCrossover (1), T::frequency, "Mid", 1000.0f, 20.0f, 16000.0f, 0.001f, 1 },
        { d.quad.getCrossover (2), T::frequency, "High", 4000.0f, 20.0f, 16000.0f, 0.001f, 2 },
        { d.six.getCrossover (0), T::frequency, "Low", 200.0f, 20.0f, 16000.0f, 0.001f, 0 },
        { d.six.getCrossover (1), T::frequency, "Low Mid", 500.0f, 20.0f, 16000.0f, 0.001f, 1 },
        { d.six.getCrossover (2), T::frequency, "High Mid", 1000.0f, 20.0f, 16000.0f, 0.001f, 2 },
        { d.six.getCrossover (3), T::frequency, "Low High", 3000.0f, 20.0f, 16000.0f, 0.001f, 3 },
        { d.six.getCrossover (4), T::frequency, "High High", 6000.0f, 20.0f, 16000.0f, 0.001f, 4 },
        { d.multi.getCutoff(), T::frequency, "Cutoff", 523.25f, 20.0f, 16000.0f, 0.001f, 0 },
        { d.multi.getQ(), T::generic, "Q", 0.2f, 0.0f, 1.0f, 0.001f, 1 },
        { d.multi.getDrive(), T::generic, "Drive", 0.0f, 0.0f, 1.0f, 0.001f, 2 },
        { d.multi.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 3 },
        { d.vowel.getVowel(), T::generic, "Vowel", 0.5f, 0.0f, 1.0f, 0.001f, 0 },
        { d.vowel.getQ(), T::generic, "Q", 0.2f, 0.0f, 1.0f, 0.001f, 1 },
        { d.vowel.getDryWet(), T::generic, "Dry/Wet", 1.0f, 0.0f, 1.0f, 0.001f, 2 },
        { d.splash.getFrequency(), T::frequency, "Frequency", 523.25f, 20.0f, 16000.0f, 0.001f, 0 },
        { d.splash.getGain(), T::decibelGain, "Gain", 0.0f, -36.0f, 36.0f, 0.01f, 1 },
        { d.tone.getLow(), T::generic, "Low", 1.0f, 0.0f, 1.0f, 0.01f, 0 },
        { d.tone.getMid(), T::generic, "Mid", 1.0f, 0.0f, 1.0f, 0.01f, 1 },
        { d.tone.getHigh(), T::generic, "High", 1.0f, 0.0f, 1.0f, 0.01f, 2 },
    };

    expectTargets (rows);

    // The vowel filter's character is created first but is no target.
    EXPECT_EQ (d.vowel.getModTargets().size(), 3u);
    // Vowel comes first in the list, so the character choice, though built earlier, does not shift
    // any target index.
    EXPECT_EQ (d.vowel.getModTargets()[0], &d.vowel.getVowel());
}

TEST (FilterDeviceTypes, ChoicesFloatsAndSwitches)
{
    FilterDevices d;

    const auto& filterType = d.multi.getFilterType();
    // The filter type starts at index 0, "LP12", and carries only the silenced gate.
    EXPECT_EQ (filterType.committedValue, 0);
    EXPECT_EQ (filterType.getCommitGates(), silenced);
    // Sixteen modes, so valid indices run 0 to 15; the restore test below relies on that upper
    // end.
    EXPECT_EQ (texts (filterType),
               juce::StringArray ({ "LP12", "LP24", "BP12", "BP24", "HP12", "HP24", "Vintage LP12", "Vintage LP24", "Vintage BP12",
                                    "Vintage BP24", "Vintage HP12", "Vintage HP24", "Notch 12", "Notch 24", "Allpass 12",
                                    "Allpass 24" }));

    const auto& character = d.vowel.getCharacter();
    EXPECT_EQ (character.committedValue, 0);
    EXPECT_EQ (character.getCommitGates(), silenced);
    EXPECT_EQ (texts (character), juce::StringArray ({ "Talkbox", "Vowelize" }));

    struct FloatRow
    {
        const DataModelFloat& value;
        float defaultValue, interval;
    };

    // The splash filter's tension, damping and spread are checked as plain floats, all on 0 to 1;
    // only spread uses the coarser 0.01 step.
    for (const auto& row : { FloatRow { d.splash.getTension(), 0.05f, 0.001f }, FloatRow { d.splash.getDamping(), 0.5f, 0.001f },
                             FloatRow { d.splash.getSpread(), 0.01f, 0.01f } })
    {
        EXPECT_EQ (row.value.committedValue, row.defaultValue);
        EXPECT_EQ (row.value.getMinValue(), 0.0f);
        EXPECT_EQ (row.value.getMaxValue(), 1.0f);
        EXPECT_EQ (row.value.getInterval(), row.interval);
    }

    for (auto* split : d.splits())
    {
        const auto& linearPhase = split->getLinearPhase();
        EXPECT_FALSE (linearPhase.committedValue);
        EXPECT_EQ (linearPhase.getCommitGates(), silenced);
        // Switching linear phase changes the reported latency, so it must invalidate the latency
        // channel.
        EXPECT_EQ (linearPhase.getInvalidationChannels(), std::vector<int> { InvalidationChannel::latency });
    }
}

TEST (FilterDeviceTypes, StoredFilterTypesOutsideTheListCommitClamped)
{
    // Each pair is the stored index and the expected committed index: 16 lies past the last mode
    // and becomes 15, -1 becomes 0, and 9 is in range and stays.
    for (const auto& [stored, committed] : { std::pair { 16, 15 }, std::pair { -1, 0 }, std::pair { 9, 9 } })
    {
        DataModelDeviceBase::Ptr holder;
        auto& multi = deviceOf<DataModelMultimodeFilterDevice> (4000, holder);

        auto element = storedElement ("c1", "device", 4000);
        element.appendChild (storedElement ("filtertpe", "int", stored), nullptr);
        // The clamp is observed only after commitValueChanges, not right after restoring.
        multi.restoreFromTree (element);
        multi.getFilterType().commitValueChanges();
        EXPECT_EQ (multi.getFilterType().committedValue, committed) << stored;
    }
}

TEST (FilterDeviceTypes, LatencyFollowsTheLiveSwitchAndSplashAlwaysReportsTwelveMilliseconds)
{
    FilterDevices d;

    for (auto* split : d.splits())
    {
        EXPECT_EQ (split->getLatencyMs(), 0.0);

        // Set, not yet committed: the builder already sees the new latency.
        split->getLinearPhase().setValue (true);
        EXPECT_FALSE (split->getLinearPhase().committedValue);
        // Latency follows the set value, not the committed one.
        EXPECT_EQ (split->getLatencyMs(), 48.0);
        // 48 ms at 48000 Hz is 0.048 × 48000 = 2304 samples.
        EXPECT_DOUBLE_EQ (split->getLatencySamples (48000.0), 2304.0);

        split->getLinearPhase().setValue (false);
        EXPECT_EQ (split->getLatencyMs(), 0.0);
    }

    // The splash filter reports 12 ms whether or not its On switch is committed off.
    EXPECT_EQ (d.splash.getLatencyMs(), 12.0);
    d.splash.getOn().setValue (false);
    d.splash.getOn().commitValueChanges();
    EXPECT_EQ (d.splash.getLatencyMs(), 12.0);

    for (const DataModelDeviceBase* device : { (DataModelDeviceBase*) &d.multi, (DataModelDeviceBase*) &d.vowel, (DataModelDeviceBase*) &d.tone })
        EXPECT_EQ (device->getLatencyMs(), 0.0);
}

TEST (FilterDeviceTypes, LiveSwitchesCommitWhilePlayingAndGatedOnesWait)
{
    struct Row
    {
        int typeId;
        bool live;
    };

    // live marks types whose On switch has no commit gates, matching liveOn in the first test.
    for (const auto& row : { Row { 3200, false }, Row { 3250, false }, Row { 4000, false }, Row { 4050, true }, Row { 4060, true },
                             Row { 4080, true } })
    {
        SCOPED_TRACE (row.typeId);
        DeviceDocument document (row.typeId);
        auto& on = document.device->getOn();

        on.setValue (false);
        // Only ungated values commit here, so a live On drops to false while a gated one keeps its
        // committed true.
        document.commitWhilePlaying();
        // For example, 4050 is live and ends false, while 3200 is gated and is still true.
        EXPECT_EQ (on.committedValue, ! row.live);

        // The silent commit applies the gated value too, so every type ends off.
        document.root.commitChanges (true);
        EXPECT_FALSE (on.committedValue);
    }
}

TEST (FilterDeviceTypes, CrossoversTakeTheirWholeRangeIndependently)
{
    FilterDevices d;

    // Descending settings stay as they are; each crossover only clamps to 20 .. 16000 Hz.
    const float settings[] { 16000.0f, 20.0f, 5.0f, 90000.0f, 700.0f };
    // Entries 2 and 3 show both ends: 5 Hz commits as 20 and 90000 Hz as 16000.
    const float committed[] { 16000.0f, 20.0f, 20.0f, 16000.0f, 700.0f };

    for (int i = 0; i < DataModelSixBandSplitDevice::numCrossovers; ++i)
    {
        auto& frequency = d.six.getCrossover (i).frequency;
        frequency.setValue (settings[i]);
        frequency.commitValueChanges();
        EXPECT_EQ (frequency.committedValue, committed[i]) << i;
    }

    // The four-band split has fewer crossovers, so it uses only the first entries of the same
    // tables.
    for (int i = 0; i < DataModelQuadBandSplitDevice::numCrossovers; ++i)
    {
        auto& frequency = d.quad.getCrossover (i).frequency;
        frequency.setValue (settings[i]);
        frequency.commitValueChanges();
        EXPECT_EQ (frequency.committedValue, committed[i]) << i;
    }
}

TEST (FilterDeviceTypes, SplashSurfaceCopyIsNoPartOfTheDocument)
{
    DataModelDeviceBase::Ptr holder;
    auto& splash = deviceOf<DataModelSplashFilterDevice> (4060, holder);

    EXPECT_FALSE (splash.surfaceReady);
    // The copy holds 64 points, the same count each hand-over moves.
    EXPECT_EQ (splash.surfaceHeights.size(), 64u);
    // None of the surface state is among the device's stored children, so it is not part of the
    // saved tree.
    for (const char* tag : { "surfaceReady", "surfaceHeights", "heights" })
        EXPECT_FALSE (childTags (splash).contains (tag)) << tag;

    // The hand-over: one copy waits until the reader takes it; offers meanwhile are dropped.
    std::array<float, 64> first {}, second {}, read {};
    first[3] = 1.5f;
    second[3] = -2.0f;

    // Taking with nothing offered fails.
    EXPECT_FALSE (splash.takeSurface (read));
    splash.offerSurface (first.data());
    // The second offer arrives while the first is still pending, so it is dropped.
    splash.offerSurface (second.data());
    EXPECT_TRUE (splash.surfaceReady);
    EXPECT_TRUE (splash.takeSurface (read));
    // The reader gets the first copy, the one with 1.5 at point 3.
    EXPECT_EQ (read, first);
    // Taking empties the slot, so the next take fails until another offer comes in.
    EXPECT_FALSE (splash.surfaceReady);
    EXPECT_FALSE (splash.takeSurface (read));

    // With the slot free again, a new offer is accepted and delivered.
    splash.offerSurface (second.data());
    EXPECT_TRUE (splash.takeSurface (read));
    EXPECT_EQ (read, second);
}
} // namespace tarvex::test
