/*
 * Tests of the typed value nodes (bool, int, float, string, uuid), each keeping its value in a
 * ValueTree element next to a separately committed copy. Setters clamp what they write to the
 * element, while commitValueChanges converts and clamps the element's value into committedValue.
 * restoreFromTree takes a value only from a source of the same type, and a uuid never restores.
 * Change listeners are told of value changes and of redirects when a node adopts a matching
 * element in a parent.
 */
#include "DocumentFixtures.h"

#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelIds.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelString.h"
#include "datamodel/DataModelUuid.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
using quorvane::test::deliverPostedMessages;

namespace
{
// Reads the raw value property of a node's element, before any conversion or clamping that a
// commit would apply.
const juce::var& elementValue (const DataModelBase& node) { return node.getTree()[DataModelIds::value]; }
}

// The default 40 is above the maximum 32: the int clamps it into committedValue and the default at
// construction, yet the element still holds 40.
TEST (TypedValues, IntCommitsItsClampedDefaultAtOnceWhileTheElementKeepsIt)
{
    DataModelInt v ("voices", 40, 0, 32);
    EXPECT_EQ (v.committedValue, 32);
    EXPECT_EQ (v.getDefaultValue(), 32);
    EXPECT_EQ (elementValue (v), juce::var (40));
}

// The float behaves differently: committedValue keeps 5 until the first commit, which reports a
// change and stores the clamped 1.
TEST (TypedValues, FloatKeepsAnOutOfRangeDefaultUntilTheFirstCommit)
{
    DataModelFloat v ("amount", 5.0f, 0.0f, 1.0f, 0.01f);
    EXPECT_EQ (v.committedValue, 5.0f);
    EXPECT_TRUE (v.commitValueChanges());
    EXPECT_EQ (v.committedValue, 1.0f);
    EXPECT_EQ (elementValue (v), juce::var (5.0));
}

TEST (TypedValues, SettersClampWhatTheyWrite)
{
    DataModelFloat f ("f", 0.5f, 0.0f, 1.0f, 0.0f);
    // NaN is written as 0, the minimum, and 2 as 1, the maximum.
    f.setValue (std::nanf (""));
    EXPECT_EQ (elementValue (f), juce::var (0.0));
    f.setValue (2.0f);
    EXPECT_EQ (elementValue (f), juce::var (1.0));

    DataModelInt i ("i", 1, 1, 32);
    i.setValue (0);
    EXPECT_EQ (elementValue (i), juce::var (1));
    i.setValue (50);
    EXPECT_EQ (elementValue (i), juce::var (32));
    // Int values below 1 and above 32 are clamped to those bounds.
    EXPECT_EQ (i.committedValue, 1); // setters never commit
}

TEST (TypedValues, LoadedTextsConvertAndClampOnCommit)
{
    // Each case's expected value is the committed result of the node whose type matches, after
    // conversion and clamping; for example "99" into an int of 0 to 32 commits 32, and "abc"
    // commits 0.
    struct Case { const char* type; juce::var loaded; float expected; };
    const Case cases[] = {
        { "bool", "1", 1.0f }, { "bool", "0", 0.0f },
        { "int", "17", 17.0f }, { "int", "99", 32.0f }, { "int", "abc", 0.0f },
        { "float", "0.25", 0.25f }, { "float", "-3", 0.0f }, { "float", "nan", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.loaded.toString());
        DataModelBool b ("v", false);
        DataModelInt i ("v", 0, 0, 32);
        DataModelFloat f ("v", 0.5f, 0.0f, 1.0f, 0.0f);

        juce::ValueTree source ("v");
        source.setProperty (DataModelIds::type, c.type, nullptr);
        source.setProperty (DataModelIds::value, c.loaded, nullptr);

        // Every node is restored from the same source, but only the one of the source's type takes
        // the value; the others keep their defaults, as the next test shows.
        for (DataModelBase* node : std::initializer_list<DataModelBase*> { &b, &i, &f })
        {
            node->restoreFromTree (source);
            node->commitValueChanges();
        }

        const juce::String type (c.type);
        // Picks the committed value of the node that matches the case's type, as a float, so one
        // expectation covers all three kinds.
        const float committed = type == "bool" ? (b.committedValue ? 1.0f : 0.0f)
                              : type == "int"  ? (float) i.committedValue
                                               : f.committedValue.get();
        EXPECT_EQ (committed, c.expected);
    }
}

TEST (TypedValues, RestoreFromAnotherKindChangesNothingAndAMissingValueRestoresTheDefault)
{
    DataModelFloat f ("gain", 0.5f, 0.0f, 1.0f, 0.0f);
    f.setValue (0.75f);

    juce::ValueTree other ("gain");
    other.setProperty (DataModelIds::type, "int", nullptr).setProperty (DataModelIds::value, 1, nullptr);
    // The source is typed int, so the float ignores it and keeps 0.75.
    f.restoreFromTree (other);
    EXPECT_EQ (elementValue (f), juce::var (0.75));

    juce::ValueTree noValue ("gain");
    noValue.setProperty (DataModelIds::type, "float", nullptr);
    // A float source without a value property resets the element to the default 0.5.
    f.restoreFromTree (noValue);
    EXPECT_EQ (elementValue (f), juce::var (0.5));
}

TEST (TypedValues, UuidParsesDigitsInOrderSkippingOtherCharacters)
{
    // 32 hex digits; the dashed and upper-case forms must parse to the same uuid, and toText
    // writes lower case without dashes.
    const auto plain = DataModelUuid::parse ("47a9622b5dba4cdb9879c5a1bbbee4cf");
    EXPECT_EQ (DataModelUuid::parse ("47a9622b-5dba-4cdb-9879-c5a1bbbee4cf"), plain);
    EXPECT_EQ (DataModelUuid::parse ("47A9622B5DBA4CDB9879C5A1BBBEE4CF"), plain);
    EXPECT_EQ (DataModelUuid::toText (plain), "47a9622b5dba4cdb9879c5a1bbbee4cf");
    // Too few digits: zero-filled. Letters beyond f are not digits.
    EXPECT_EQ (DataModelUuid::toText (DataModelUuid::parse ("12ab")), "12ab0000000000000000000000000000");
    EXPECT_EQ (DataModelUuid::toText (DataModelUuid::parse ("g1h2")), "12000000000000000000000000000000");
    EXPECT_TRUE (DataModelUuid::parse ("").isNull());

    DataModelUuid v ("uuid", juce::Uuid::null());
    // A null uuid is written to its element as 32 zero digits.
    EXPECT_EQ (elementValue (v), juce::var ("00000000000000000000000000000000"));
    // setValueVar takes text; after the commit both committedValue and getUuid match the plain
    // parse.
    v.setValueVar ("47a9622b-5dba-4cdb-9879-c5a1bbbee4cf");
    v.commitValueChanges();
    EXPECT_EQ (v.committedValue, plain);
    EXPECT_EQ (v.getUuid(), plain);

    // A uuid is never restored from a source element.
    juce::ValueTree source ("uuid");
    source.setProperty (DataModelIds::type, "uuid", nullptr).setProperty (DataModelIds::value, "ff", nullptr);
    v.restoreFromTree (source);
    EXPECT_EQ (v.getUuid(), plain);
}

TEST (TypedValues, StringCommitsAndComparesItsCurrentText)
{
    DataModelString s ("name", "Macro 1");
    s.setValue ("Drive");
    EXPECT_TRUE (s.valueEquals ("Drive"));
    EXPECT_EQ (s.committedValue, "Macro 1");
    s.commitValueChanges();
    EXPECT_EQ (s.committedValue, "Drive");
}

TEST (TypedValues, ChangeListenersHearValueChangesAndRedirectsOnly)
{
    struct Counter : juce::ChangeListener
    {
        // Counts every notification the node sends.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;

    DataModelFloat f ("gain", 0.5f, 0.0f, 1.0f, 0.0f);
    f.addChangeListener (&counter);

    // Each check first calls deliverPostedMessages, because a juce::ChangeBroadcaster notifies
    // through posted messages, not inside the setter.
    f.setValue (0.25f);
    deliverPostedMessages();
    EXPECT_EQ (counter.calls, 1);

    // Setting a property other than the value sends no notification.
    f.setPropertyVar ("other", 3);
    deliverPostedMessages();
    EXPECT_EQ (counter.calls, 1);

    // Adopting a matching element in a document redirects the value.
    juce::ValueTree parent ("dev"), existing ("gain");
    existing.setProperty (DataModelIds::type, "float", nullptr).setProperty (DataModelIds::value, 0.9, nullptr);
    parent.appendChild (existing, nullptr);
    // The parent already holds a float element named gain, so attaching adopts it: the value
    // becomes 0.9 and listeners get one notification.
    f.attachToTree (parent, -1);
    deliverPostedMessages();
    EXPECT_EQ (counter.calls, 2);
    EXPECT_EQ (f.getValueVar(), juce::var (0.9));

    // Writes to the adopted element now reach the listener, which shows that the node follows that
    // element.
    existing.setProperty (DataModelIds::value, 0.1, nullptr);
    deliverPostedMessages();
    EXPECT_EQ (counter.calls, 3);
    f.removeChangeListener (&counter);
}
} // namespace tarvex::test
