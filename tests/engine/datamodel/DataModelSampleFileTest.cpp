/*
 * Tests the sample-file node: setValue changes only the pending value, commitValueChanges moves it
 * into committedValue and posts a change message that arrives once the message pump runs, and
 * restoreFromTree accepts only an element of its own "samplefile" kind.
 */
#include "datamodel/DataModelIds.h"
#include "datamodel/DataModelSampleFile.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (DataModelSampleFile, CommitsItsPathAndRestoresOnlyFromItsOwnKind)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;

    DataModelSampleFile file ("sfile", "");
    EXPECT_EQ (file.getType(), "samplefile");
    file.addChangeListener (&counter);

    // The pending value changes; committedValue stays empty until the commit.
    file.setValue ("/samples/kick.wav");
    EXPECT_EQ (file.committedValue, "");
    file.commitValueChanges();
    EXPECT_EQ (file.committedValue, "/samples/kick.wav");
    // The change message only reaches the listener once posted messages are delivered.
    quorvane::test::deliverPostedMessages();
    EXPECT_EQ (counter.calls, 1);

    juce::ValueTree text ("sfile");
    text.setProperty (DataModelIds::type, "string", nullptr).setProperty (DataModelIds::value, "other.wav", nullptr);
    // A "string" element is not the node's kind, so the pending value stays as set earlier.
    file.restoreFromTree (text);
    EXPECT_EQ (file.getValueVar(), juce::var ("/samples/kick.wav"));

    juce::ValueTree path ("sfile");
    path.setProperty (DataModelIds::type, "samplefile", nullptr).setProperty (DataModelIds::value, "snare.wav", nullptr);
    // The restore and the later setValue are both pending; the commit keeps the last, an empty
    // path.
    file.restoreFromTree (path);
    file.setValue ("");
    file.commitValueChanges();
    EXPECT_EQ (file.committedValue, "");
    quorvane::test::deliverPostedMessages();
    EXPECT_EQ (counter.calls, 2); // change messages before a pump coalesce
    file.removeChangeListener (&counter);
}
} // namespace tarvex::test
