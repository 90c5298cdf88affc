/*
 * Checks how the processor swaps its engine document when the mode parameter changes. A mode index
 * maps to a { band index, character } pair and an embedded document, and each load must rebuild
 * the shared band indices, band meters and the control sources appended to the mod source list.
 * The helpers read the loaded document back through the engine instance, so a source's assigned
 * target can be compared with the target found by device name and key. Other tests cover what
 * survives a load, what failed or repeated loads leave alone, and writes from other threads.
 */
#include "ProcessorFixtures.h"
#include "support/MessagePump.h"

#include "processor/EmbeddedFiles.h"
#include "processor/ParameterIds.h"

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelBool.h"

#include <thread>

namespace quorvane
{
namespace
{
    using test::documentOf;
    using test::setRaw;
    namespace ids = ParameterIds;

    int numModSources (QuorvaneAudioProcessor& processor)
    {
        return documentOf (processor).getModSources().getNumElements();
    }

    // The modulation target the assignment from a source leads to; null for none.
    const tarvex::DataModelModTargetBase* targetDrivenBy (QuorvaneAudioProcessor& processor, int modSourceIndex)
    {
        auto& document = documentOf (processor);
        // Only a unit carries the uuid that assignments refer to; anything else at that index
        // means no target.
        const auto* source = dynamic_cast<tarvex::DataModelUnitBase*> (document.getModSources().getElement (modSourceIndex));
        if (source == nullptr)
            return nullptr;
        auto& assignments = document.getModAssignments();
        // The first assignment whose source uuid matches wins, and its target is looked up again
        // by uuid, so the result is the document's own object and can be compared by address with
        // targetOf.
        for (int i = 0; i < assignments.getNumElements(); ++i)
            if (auto* assignment = dynamic_cast<tarvex::DataModelModAssignment*> (assignments.getElement (i));
                assignment != nullptr && assignment->getSourceUuid().getUuid() == source->getUuidValue().getUuid())
                return document.findModTargetByUuid (assignment->getTargetUuid().getUuid());
        return nullptr;
    }

    const tarvex::DataModelModTargetBase* targetOf (QuorvaneAudioProcessor& processor, const char* device, const char* key)
    {
        auto& holder = processor.getEngineInstance();
        // The device is found by name first and the target by key within it; a negative target
        // index gives null.
        const auto index = tarvexlib::TarvexCore::findModTargetIndex (holder, tarvexlib::TarvexCore::findDeviceIndex (holder, device), key);
        return index >= 0 ? holder->modTargets[(size_t) index] : nullptr;
    }

    bool splitIsLinearPhase (QuorvaneAudioProcessor& processor, const char* splitName)
    {
        auto& holder = processor.getEngineInstance();
        auto& devices = documentOf (processor).getDevices();
        auto* split = dynamic_cast<tarvex::DataModelDeviceBase*> (devices.getElement (tarvexlib::TarvexCore::findDeviceIndex (holder, splitName)));
        // The split's lphase value is read from the device's own children at its bool parameter's
        // index; a missing parameter reads as false.
        const auto index = tarvexlib::TarvexCore::findBoolParameterIndex (holder, split, "lphase");
        return index >= 0 && (bool) split->getChildren()[(size_t) index]->getValueVar();
    }
} // namespace

// Mode index is character × 3 + band index, with pairs written { band index, character }: 4 gives
// { 1, 1 } (2-Band Push) and { 0, 2 } gives 6.
TEST (ModeSelection, IndicesNameTheNineDocuments)
{
    EXPECT_EQ (modeFromIndex (4), (ModePair { 1, 1 }));
    EXPECT_EQ (modeFromIndex (8), (ModePair { 2, 2 }));
    EXPECT_EQ (modeIndexOf ({ 0, 2 }), 6);
    EXPECT_EQ (&modeDocument ({ 1, 1 }), &embedded::mode_2band_push_bin);
    EXPECT_EQ (&modeDocument ({ 2, 2 }), &embedded::mode_3band_stress_bin);
    EXPECT_EQ (&modeDocument ({ 0, 1 }), &embedded::mode_1band_push_bin);
    // Pairs outside the table fall back within it.
    EXPECT_EQ (&modeDocument ({ 5, 2 }), &embedded::mode_1band_stress_bin);
    // In both cases only the half that is out of range changes: band index 5 becomes one band and
    // character -1 becomes Nice, while the other half is kept.
    EXPECT_EQ (&modeDocument ({ 2, -1 }), &embedded::mode_3band_nice_bin);
}

TEST (ModeSwitching, ConstructionLoadsOneBandNiceWithItsControlSources)
{
    QuorvaneAudioProcessor processor;
    const auto& shared = processor.getSharedState();
    // A new processor is in mode 0, 1-Band Nice: only band 0 has input, output and envelope
    // indices, the other bands hold -1, and with no split there is no crossover target.
    EXPECT_EQ (shared.loadedBandIndex, 0);
    EXPECT_EQ (shared.loadedCharacter, 0);
    EXPECT_GE (shared.bandInputDevice[0], 0);
    EXPECT_GE (shared.bandOutputDevice[0], 0);
    EXPECT_GE (shared.bandEnvelopeSource[0], 0);
    for (size_t band : { 1u, 2u })
    {
        EXPECT_EQ (shared.bandInputDevice[band], -1);
        EXPECT_EQ (shared.bandOutputDevice[band], -1);
        EXPECT_EQ (shared.bandEnvelopeSource[band], -1);
    }
    EXPECT_EQ (shared.crossoverModTarget, (std::array<int, 2> { -1, -1 }));

    const auto sources = processor.getControlSources();
    const auto count = numModSources (processor);
    // Dry and wet controls are appended at the end of the mod source list, dry first, and each is
    // assigned to the gain target of its matching gain device.
    EXPECT_EQ (sources.dryGain, count - 2);
    EXPECT_EQ (sources.wetGain, count - 1);
    EXPECT_EQ (sources.crossovers, (std::array<int, 2> { -1, -1 }));
    EXPECT_EQ (targetDrivenBy (processor, sources.dryGain), targetOf (processor, "Gain Dry", "gain"));
    EXPECT_EQ (targetDrivenBy (processor, sources.wetGain), targetOf (processor, "Gain Wet", "gain"));
}

TEST (ModeSwitching, ModeParameterLoadsItsDocumentAndAddsTheControlsInOrder)
{
    QuorvaneAudioProcessor processor;
    auto& shared = processor.getSharedState();
    auto& holder = processor.getEngineInstance();

    // 4 is 2-Band Push; written on the message thread, the load happens at once, so the shared
    // state is checked straight after.
    setRaw (processor.getInternalParameters(), ids::mode, 4.0f);
    EXPECT_EQ (shared.loadedBandIndex, 1);
    EXPECT_EQ (shared.loadedCharacter, 1);
    EXPECT_GE (tarvexlib::TarvexCore::findDeviceIndex (holder, "2 Band Split"), 0);
    auto sources = processor.getControlSources();
    // With two bands one crossover source follows dry and wet at the end of the list and drives
    // the split's crossfreq target, while the second crossover slot stays -1.
    EXPECT_EQ (sources.crossovers[0], numModSources (processor) - 1);
    EXPECT_EQ (sources.crossovers[1], -1);
    EXPECT_EQ (targetDrivenBy (processor, sources.crossovers[0]), targetOf (processor, "2 Band Split", "crossfreq"));
    EXPECT_EQ (shared.bandInputDevice[1], tarvexlib::TarvexCore::findDeviceIndex (holder, "Src 2"));
    EXPECT_EQ (shared.bandInputDevice[2], -1);

    // 8 is 3-Band Stress.
    setRaw (processor.getInternalParameters(), ids::mode, 8.0f);
    EXPECT_EQ (shared.loadedBandIndex, 2);
    EXPECT_EQ (shared.loadedCharacter, 2);
    sources = processor.getControlSources();
    const auto count = numModSources (processor);
    // "modsources" ends with dry, wet, first crossover, second crossover.
    EXPECT_EQ (sources.dryGain, count - 4);
    EXPECT_EQ (sources.wetGain, count - 3);
    EXPECT_EQ (sources.crossovers, (std::array<int, 2> { count - 2, count - 1 }));
    // The built-in count sits just before the four appended sources, so the processor's controls
    // start right after the document's own sources.
    EXPECT_EQ (holder->builtInModSourceCount, count - 4);
    EXPECT_EQ (targetDrivenBy (processor, sources.crossovers[0]), targetOf (processor, "3 Band Split", "crossfreqlow"));
    EXPECT_EQ (targetDrivenBy (processor, sources.crossovers[1]), targetOf (processor, "3 Band Split", "crossfreqhi"));
    EXPECT_GE (shared.crossoverModTarget[1], 0);
    EXPECT_GE (shared.bandEnvelopeSource[2], 0);

    // Back to one band: no crossover controls remain.
    setRaw (processor.getInternalParameters(), ids::mode, 3.0f);
    EXPECT_EQ (processor.getControlSources().crossovers, (std::array<int, 2> { -1, -1 }));
    EXPECT_EQ (shared.crossoverModTarget, (std::array<int, 2> { -1, -1 }));
    // Only dry and wet are appended again, so the earlier load's crossover sources did not linger.
    EXPECT_EQ (numModSources (processor), holder->builtInModSourceCount + 2);
}

TEST (ModeSwitching, EveryLoadRetainsTheBandMetersOfItsDocument)
{
    const juce::String inputs[] = { "Src 1", "Src 2", "Src 3" };
    const juce::String outputs[] = { "Gain Low 2", "Gain Mid 2", "Gain High 2" };
    const juce::String envelopes[] = { "EnvFol 2 Low", "EnvFol 2 Mid", "EnvFol 2 High" };

    QuorvaneAudioProcessor processor;
    const auto& shared = processor.getSharedState();
    // Taken once before the loop: the test relies on the engine keeping the same data model object
    // across loads.
    auto& document = documentOf (processor);

    // Up from one band, down again, and across a character with the same band count.
    for (const auto mode : { 0, 4, 8, 3, 5, 2 })
    {
        setRaw (processor.getInternalParameters(), ids::mode, (float) mode);
        // bandIndex is zero-based, so the modes visited give 1, 2, 3, 1, 3 and 3 bands.
        const auto bands = modeFromIndex (mode).bandIndex + 1;
        for (size_t band = 0; band < 3; ++band)
        {
            SCOPED_TRACE ("mode " + juce::String (mode) + ", band " + juce::String (band + 1));
            const auto& meters = shared.bandMeters[band];
            // Bands beyond the loaded count must hold null, so no meter from an earlier, larger
            // load remains.
            if ((int) band >= bands)
            {
                EXPECT_EQ (meters.input, nullptr);
                EXPECT_EQ (meters.output, nullptr);
                EXPECT_EQ (meters.envelope, nullptr);
                continue;
            }
            // The very elements the loaded document holds at the indices the load found.
            ASSERT_NE (meters.input, nullptr);
            ASSERT_NE (meters.output, nullptr);
            ASSERT_NE (meters.envelope, nullptr);
            EXPECT_EQ (meters.input.get(), document.getDevices().getElement (shared.bandInputDevice[band]));
            EXPECT_EQ (meters.output.get(), document.getDevices().getElement (shared.bandOutputDevice[band]));
            EXPECT_EQ (meters.envelope.get(), document.getModSources().getElement (shared.bandEnvelopeSource[band]));
            // The names tie each band to its own devices: band 2 of a 3-band load uses Src 2, Gain
            // Mid 2 and EnvFol 2 Mid.
            EXPECT_TRUE (meters.input->getNameValue().valueEquals (inputs[band]));
            EXPECT_TRUE (meters.output->getNameValue().valueEquals (outputs[band]));
            EXPECT_TRUE (meters.envelope->getNameValue().valueEquals (envelopes[band]));
        }
    }
}

TEST (ModeSwitching, ReselectingTheLoadedModeDoesNothing)
{
    QuorvaneAudioProcessor processor;
    // 5 is { 2, 1 }, 3-Band Push.
    setRaw (processor.getInternalParameters(), ids::mode, 5.0f);
    const auto count = numModSources (processor);
    const auto sources = processor.getControlSources();

    // Attached after the mode change, so only the reselect below is counted.
    test::HostNotifications notifications (processor);
    // Loading the pair already loaded still reports success, but the list, the control indices and
    // the host's state-change count stay as they were.
    EXPECT_TRUE (processor.loadFactoryDocument ({ 2, 1 }));
    EXPECT_EQ (numModSources (processor), count);
    EXPECT_EQ (processor.getControlSources(), sources);
    EXPECT_EQ (notifications.stateChanges, 0);
}

TEST (ModeSwitching, FailedLoadLeavesEverythingAsItWas)
{
    QuorvaneAudioProcessor processor;
    // The baseline is a load made through the same call, checked to succeed.
    ASSERT_TRUE (processor.loadFactoryDocument ({ 1, 1 }));
    const auto& shared = processor.getSharedState();
    const auto count = numModSources (processor);
    const auto sources = processor.getControlSources();
    const auto bandInputs = shared.bandInputDevice;
    const auto bandMeters = shared.bandMeters;

    const char junk[] = "VC2!\x04\0\0\0nope";
    // sizeof covers the whole array, so the embedded zero bytes and the final terminator are all
    // passed to the loader.
    const EmbeddedResource broken { "broken", junk, (int) sizeof (junk) };
    for (int attempt = 0; attempt < 2; ++attempt) // a retry of the same mode tries again
    {
        // The explicit resource replaces the embedded document for { 2, 2 }; a false return must
        // leave the loaded pair, band indices, meters and control sources exactly as before.
        EXPECT_FALSE (processor.loadFactoryDocument ({ 2, 2 }, broken));
        EXPECT_EQ (shared.loadedBandIndex, 1);
        EXPECT_EQ (shared.loadedCharacter, 1);
        EXPECT_EQ (shared.bandInputDevice, bandInputs);
        for (size_t band = 0; band < 3; ++band)
        {
            EXPECT_EQ (shared.bandMeters[band].input, bandMeters[band].input);
            EXPECT_EQ (shared.bandMeters[band].output, bandMeters[band].output);
            EXPECT_EQ (shared.bandMeters[band].envelope, bandMeters[band].envelope);
        }
        EXPECT_EQ (processor.getControlSources(), sources);
        EXPECT_EQ (numModSources (processor), count);
    }
    // After two failures the real 3-Band Stress still loads, so a failed attempt is not recorded
    // as the loaded mode that a reselect would skip.
    EXPECT_TRUE (processor.loadFactoryDocument ({ 2, 2 }));
    EXPECT_EQ (shared.loadedBandIndex, 2);
}

TEST (ModeSwitching, LinearPhaseIsRememberedAcrossModes)
{
    QuorvaneAudioProcessor processor;
    test::HostNotifications notifications (processor);
    setRaw (processor.getInternalParameters(), ids::linearPhase, 1.0f); // one band: no split device
    // With no split to apply it to, the change still counts once as non-parameter state, and the
    // value is kept for the loads that follow.
    EXPECT_EQ (notifications.stateChanges, 1);

    setRaw (processor.getInternalParameters(), ids::mode, 1.0f);
    // Mode 1 (2-Band Nice) and mode 2 (3-Band Nice) each bring a split whose lphase is set from
    // the remembered value on load.
    EXPECT_TRUE (splitIsLinearPhase (processor, "2 Band Split"));
    setRaw (processor.getInternalParameters(), ids::mode, 2.0f);
    EXPECT_TRUE (splitIsLinearPhase (processor, "3 Band Split"));
    // In a mode with a split, switching off writes straight to the loaded split.
    setRaw (processor.getInternalParameters(), ids::linearPhase, 0.0f);
    EXPECT_FALSE (splitIsLinearPhase (processor, "3 Band Split"));
}

TEST (ModeSwitching, OversamplingSurvivesModesAndUnchangedValuesDoNothing)
{
    QuorvaneAudioProcessor processor;
    auto& oversampling = documentOf (processor).getOversampling();
    test::HostNotifications notifications (processor);

    // 2.0 is the top of the 0..2 range; it is written into the document's oversampling value and
    // notified once.
    setRaw (processor.getInternalParameters(), ids::oversampling, 2.0f);
    EXPECT_EQ ((int) oversampling.getValueVar(), 2);
    EXPECT_EQ (notifications.stateChanges, 1);

    // 7 is 2-Band Stress; the setting is carried into the newly loaded document.
    setRaw (processor.getInternalParameters(), ids::mode, 7.0f);
    EXPECT_EQ ((int) oversampling.getValueVar(), 2);

    // A value the document already has: no change, no notification.
    oversampling.setValue (1);
    // Counted from here, so earlier notifications do not matter.
    const auto before = notifications.stateChanges;
    setRaw (processor.getInternalParameters(), ids::oversampling, 1.0f);
    EXPECT_EQ (notifications.stateChanges, before);
}

TEST (ModeSwitching, ChangesFromOtherThreadsWaitForTheMessageThread)
{
    QuorvaneAudioProcessor processor;
    auto& shared = processor.getSharedState();
    // Writes from a thread other than the message thread; none of the four may touch the document
    // there.
    std::thread writer ([&]
                        {
                            setRaw (processor.getInternalParameters(), ids::mode, 4.0f);
                            setRaw (processor.getInternalParameters(), ids::mode, 8.0f);
                            setRaw (processor.getInternalParameters(), ids::linearPhase, 1.0f);
                            setRaw (processor.getInternalParameters(), ids::oversampling, 1.0f);
                        });
    writer.join();
    // Once the writer has finished nothing has been applied yet: still one band and the default
    // oversampling.
    EXPECT_EQ (shared.loadedBandIndex, 0);
    EXPECT_EQ ((int) documentOf (processor).getOversampling().getValueVar(), 0);

    // Delivering the posted messages applies the writes in order, ending at mode 8 with linear
    // phase on and oversampling 1.
    test::deliverPostedMessages();
    EXPECT_EQ (shared.loadedBandIndex, 2);
    EXPECT_EQ (shared.loadedCharacter, 2);
    EXPECT_TRUE (splitIsLinearPhase (processor, "3 Band Split"));
    EXPECT_EQ ((int) documentOf (processor).getOversampling().getValueVar(), 1);
}
} // namespace quorvane
