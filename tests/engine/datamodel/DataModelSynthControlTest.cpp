/*
 * Tests the synth-control node: MIDI note and voicing-mode text, its default values, the order of
 * its 11 children with their commit gates and channels, and how the two voicing settings commit.
 * Polyphony commits in any value pass, while voicing mode waits for the silenced gate; both report
 * on the voicing channel. Turning MIDI control on switches the pre-filter audition off, but only
 * once posted messages are delivered, and that switch-off produces its own audition record.
 */
#include "DocumentFixtures.h"

#include "datamodel/DataModelSynthControl.h"
#include "datamodel/MidiNoteText.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
using quorvane::test::deliverPostedMessages;

namespace
{
struct ControlDocument : OneNodeDocument<DataModelSynthControl>
{
    ControlDocument() : OneNodeDocument ("control") {}
    DataModelSynthControl& control = node;
};
} // namespace

TEST (DataModelSynthControl, MidiNotesAndVoicingModesReadAsText)
{
    struct Case { int note; const char* text; };
    // The note's octave is the note divided by 12, rounded down, minus 1, and the remainder names
    // the pitch: 69 gives octave 4 with remainder 9, "A4"; 127 gives "G9"; -1 rounds down to
    // octave -2 with remainder 11, "B-2".
    for (const auto& c : { Case { 60, "C4" }, Case { 69, "A4" }, Case { 0, "C-1" }, Case { 127, "G9" }, Case { 61, "C#4" },
                           Case { -1, "B-2" } })
        EXPECT_EQ (midiNoteToText (c.note), c.text);

    const DataModelSynthControl control ("control");
    EXPECT_EQ (control.getTriggerNote().getTextForValue (69), "A4");
    // Voicing mode 0 reads "Always on" and 1 reads "Poly".
    EXPECT_EQ (control.getVoicingMode().getTextForValue (0), "Always on");
    EXPECT_EQ (control.getVoicingMode().getTextForValue (1), "Poly");
    EXPECT_EQ (control.getPolyphony().committedValue, 4);
    EXPECT_EQ (control.getTriggerNote().committedValue, 69);
    EXPECT_EQ (control.getType(), "synthctrl");
    // The control has 11 children, and its trigger display buffer holds triggerDisplaySize
    // samples.
    EXPECT_EQ (control.getChildren().size(), 11u);
    EXPECT_EQ (control.triggerDisplay.getNumSamples(), DataModelSynthControl::triggerDisplaySize);
}

TEST (DataModelSynthControl, ChildrenInOrderWithTheirGatesAndChannels)
{
    struct Child
    {
        const char* key;
        const char* type;
        std::vector<int> gates, channels;
    };

    // One row per child in construction order; gates and channels must match these vectors
    // exactly, order included, and an empty vector means none.
    const Child expected[] {
        { "ctrlmidion", "bool", { CommitGate::auditionInactive }, {} },
        { "ctrlscon", "bool", { CommitGate::auditionInactive }, {} },
        { "voicingmode", "int", { CommitGate::silenced }, { InvalidationChannel::voicing } },
        { "polyphony", "int", {}, { InvalidationChannel::voicing } },
        { "trgmidinote", "int", {}, {} },
        { "reltime", "float", {}, {} },
        { "gain", "float", {}, {} },
        { "prefilt", "bool", { CommitGate::auditionInactive }, {} },
        { "prefiltaud", "bool", { CommitGate::silenced }, { InvalidationChannel::audition } },
        { "prefiltfreq", "float", {}, {} },
        { "polyautofade", "bool", { CommitGate::silenced }, {} },
    };

    const DataModelSynthControl control ("control");
    const auto& children = control.getChildren();
    ASSERT_EQ (children.size(), std::size (expected));

    for (size_t i = 0; i < children.size(); ++i)
    {
        // The trace names the failing child by its key.
        SCOPED_TRACE (expected[i].key);
        EXPECT_EQ (children[i]->getTag(), juce::Identifier (expected[i].key));
        EXPECT_EQ (children[i]->getType(), expected[i].type);
        EXPECT_EQ (children[i]->getCommitGates(), expected[i].gates);
        EXPECT_EQ (children[i]->getInvalidationChannels(), expected[i].channels);
    }
}

TEST (DataModelSynthControl, PolyphonyCommitsAtOnceWhileVoicingWaitsForSilence)
{
    ControlDocument doc;
    // Closing the silenced gate holds back only the children that wait on it.
    doc.root.gateOpen[CommitGate::silenced] = false;

    doc.control.getPolyphony().setValue (2);
    doc.control.getVoicingMode().setValue (DataModelSynthControl::poly);
    // With no scope open, each change is delivered as its own record, and both report the voicing
    // channel.
    ASSERT_EQ (doc.listener.records.size(), 2u);
    EXPECT_EQ (doc.listener.records[0].channels, std::vector<int> { InvalidationChannel::voicing });
    EXPECT_EQ (doc.listener.records[1].channels, std::vector<int> { InvalidationChannel::voicing });

    // Polyphony has no gate and commits; voicing mode keeps its committed alwaysOn, and the gate
    // is reported as waiting.
    EXPECT_TRUE (doc.root.commitChanges (false));
    EXPECT_EQ (doc.control.getPolyphony().committedValue, 2);
    EXPECT_EQ (doc.control.getVoicingMode().committedValue, DataModelSynthControl::alwaysOn);
    EXPECT_TRUE (doc.root.isGateWaiting (CommitGate::silenced));

    // Once the gate opens, a plain value pass commits the pending poly mode.
    doc.root.gateOpen[CommitGate::silenced] = true;
    doc.root.commitChanges (false);
    EXPECT_EQ (doc.control.getVoicingMode().committedValue, DataModelSynthControl::poly);
}

TEST (DataModelSynthControl, MidiControlSwitchesThePreFilterAuditionOff)
{
    ControlDocument doc;
    auto& midi = doc.control.getMidiControl();
    auto& audition = doc.control.getPreFilterAudition();

    // With MIDI control off the audition stays on.
    audition.setValue (true);
    // Delivering messages here shows that with MIDI off nothing undoes the audition.
    deliverPostedMessages();
    EXPECT_TRUE ((bool) audition.getValueVar());

    // Switching MIDI on switches it off once the change message arrives, with its audition record.
    doc.listener.records.clear();
    midi.setValue (true);
    // The switch-off is not synchronous: the audition stays on until the pump runs.
    EXPECT_TRUE ((bool) audition.getValueVar());
    deliverPostedMessages();
    EXPECT_FALSE ((bool) audition.getValueVar());
    // Two records: the MIDI change first, then the audition change made in response, on the
    // audition channel.
    ASSERT_EQ (doc.listener.records.size(), 2u);
    EXPECT_EQ (doc.listener.records[1].channels, std::vector<int> { InvalidationChannel::audition });

    // Switching the audition on while MIDI is on is undone the same way.
    audition.setValue (true);
    deliverPostedMessages();
    EXPECT_FALSE ((bool) audition.getValueVar());
}
} // namespace tarvex::test
