/*
 * Tests the time-source node, whose length is either a time value or, when tempo sync is on, a
 * note value times a factor at the host tempo, read out as seconds or as Hertz. A tempo that is
 * zero, negative, NaN or infinite is treated as 120 bpm. attachToTree creates its four children,
 * and restoreFromTree accepts only a "timesource" element and takes each child from the element's
 * child with the same key, leaving the others as they are.
 */
#include "datamodel/DataModelIds.h"
#include "datamodel/DataModelTimeSource.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvex::test
{
namespace
{
juce::ValueTree valueElement (const char* key, const char* type, const juce::var& value)
{
    juce::ValueTree element { juce::Identifier (key) };
    element.setProperty (DataModelIds::type, type, nullptr).setProperty (DataModelIds::value, value, nullptr);
    return element;
}

// Turns sync on, sets note value and factor, and commits, so the durations read next use these
// settings.
void syncTo (DataModelTimeSource& time, int noteValue, int factor)
{
    time.getTempoSync().setValue (true);
    time.getNoteValue().setValue (noteValue);
    time.getNoteFactor().setValue (factor);
    time.commitValueChanges();
}
} // namespace

TEST (DataModelTimeSource, FollowsTheTempoAsANoteValueTimesItsFactor)
{
    DataModelTimeSource time ("atkts", DataModelTimeSource::durationMode, 0.25f, 0.0f, 10.0f, 0.001f);
    // Unsynced, the result is the time value 0.25 s whatever the tempo.
    EXPECT_DOUBLE_EQ (time.getDurationSeconds (120.0), 0.25); // "tval" while not synced

    // At 120 bpm a quarter lasts 0.5 s, a quarter triplet two thirds of that (1/3 s), and the
    // factor 2 doubles it to 2/3 s.
    syncTo (time, 9, 2); // "1/4T" x 2
    EXPECT_DOUBLE_EQ (time.getDurationSeconds (120.0), 2.0 / 3.0);
    EXPECT_EQ (time.getNoteValue().getTextForValue (9), "1/4T");

    syncTo (time, 2, 1); // "1/4" lasts half a second at 120 bpm
    EXPECT_DOUBLE_EQ (time.getDurationSeconds (120.0), 0.5);
    // Halving the tempo to 60 bpm doubles the quarter note to 1.0 s.
    EXPECT_DOUBLE_EQ (time.getDurationSeconds (60.0), 1.0);

    DataModelTimeSource rate ("evalrate", DataModelTimeSource::rateMode, 50.0f, 0.0f, 1000.0f, 0.001f);
    // In rate mode, the unsynced value is returned directly as Hertz.
    EXPECT_DOUBLE_EQ (rate.getRateHz (120.0), 50.0);
    syncTo (rate, 9, 1);
    // Synced to a quarter triplet (1/3 s at 120 bpm), the rate is 3 Hz.
    EXPECT_DOUBLE_EQ (rate.getRateHz (120.0), 3.0);
}

TEST (DataModelTimeSource, AnUnusableHostTempoCountsAs120)
{
    DataModelTimeSource time ("dlytme", DataModelTimeSource::durationMode, 0.0f, 0.0f, 5.0f, 0.00001f);
    syncTo (time, 2, 1);

    // Each unusable tempo counts as 120 bpm, so a quarter is 0.5 s, or 2 Hz.
    for (const double bpm : { 0.0, -90.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (bpm);
        EXPECT_DOUBLE_EQ (time.getDurationSeconds (bpm), 0.5);
        EXPECT_DOUBLE_EQ (time.getRateHz (bpm), 2.0);
    }
}

TEST (DataModelTimeSource, RestoresEachChildFromTheChildOfItsKey)
{
    DataModelTimeSource time ("relts", DataModelTimeSource::durationMode, 0.1f, 0.0f, 10.0f, 0.001f);
    juce::ValueTree parent ("adsr");
    time.attachToTree (parent, -1);
    // Attaching creates one tree child for each of the four settings.
    ASSERT_EQ (time.getTree().getNumChildren(), 4);

    auto source = valueElement ("relts", "timesource", 0);
    source.appendChild (valueElement ("tval", "float", 2.5), nullptr);
    source.appendChild (valueElement ("dnval", "int", 4), nullptr);
    // "bpms" and "dnfac" missing: they keep their values.
    time.getNoteFactor().setValue (3);
    time.restoreFromTree (source);
    time.commitValueChanges();

    EXPECT_EQ (time.getTimeValue().committedValue, 2.5f);
    EXPECT_EQ (time.getNoteValue().committedValue, 4);
    EXPECT_EQ (time.getNoteFactor().committedValue, 3);
    // "bpms" is absent too, so sync stays at its default of off.
    EXPECT_FALSE (time.getTempoSync().committedValue);

    // Another kind restores nothing.
    auto other = valueElement ("relts", "float", 0);
    other.appendChild (valueElement ("tval", "float", 7.0), nullptr);
    time.restoreFromTree (other);
    time.commitValueChanges();
    EXPECT_EQ (time.getTimeValue().committedValue, 2.5f);
}
} // namespace tarvex::test
