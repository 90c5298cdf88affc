/*
 * Checks the pitch tracker and intonation tool sources, both built through the factory from an
 * empty tree, against tables of parameter rows, the flags expected of a shared analyser, the text
 * each integer value shows and the buffers they start with. Both map their live input selection,
 * clamped to 0 to 5, onto port 0's connection and leave other ports unconnected. The helpers
 * sourceOf, expectRows and expectAnalyserFlags are shared by both test groups.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelIntonationToolModSource.h"
#include "catalogue/sources/DataModelPitchTrackerModSource.h"
#include "datamodel/PortConnection.h"
#include "runtime/RuntimeState.h"

#include <gtest/gtest.h>

#include <variant>

namespace tarvex::test
{
namespace
{
// One parameter row: its key, kind and numbers.
struct Row
{
    // Holds whichever of the two value kinds the row describes, so one row type covers integer and
    // float parameters; step is read as an integer step or a float interval accordingly.
    std::variant<DataModelInt*, DataModelFloat*> value;
    const char* key;
    float defaultValue, minValue, maxValue, step;
};

void expectRows (const DataModelModSourceBase& source, const std::vector<Row>& rows)
{
    auto tags = childTags (source);
    tags.removeRange (0, 2); // "name", "uuid"
    // Rows must list every remaining child in tree order, so an added or reordered parameter fails
    // here before any row is compared.
    ASSERT_EQ (tags.size(), (int) rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        EXPECT_EQ (tags[(int) i], row.key);
        // std::visit calls the generic lambda with the pointer's concrete type, so the if
        // constexpr below picks getStep for integers and getInterval for floats at compile time.
        std::visit ([&] (auto* value)
                    {
                        ASSERT_NE (value, nullptr) << row.key;
                        EXPECT_EQ (value->getTag().toString(), row.key);
                        EXPECT_EQ ((float) value->getDefaultValue(), row.defaultValue) << row.key;
                        EXPECT_EQ ((float) value->getMinValue(), row.minValue) << row.key;
                        EXPECT_EQ ((float) value->getMaxValue(), row.maxValue) << row.key;
                        EXPECT_TRUE (value->getCommitGates().empty()) << row.key;
                        if constexpr (std::is_same_v<decltype (value), DataModelInt*>)
                            EXPECT_EQ ((float) value->getStep(), row.step) << row.key;
                        else
                            EXPECT_EQ (value->getInterval(), row.step) << row.key;
                    },
                    row.value);
    }
}

// Shared analysers: the modulation-source builder defaults and no notes or tempo.
void expectAnalyserFlags (const DataModelModSourceBase& source)
{
    const RuntimeState state (1);
    EXPECT_TRUE (source.isSharedAcrossVoices());
    EXPECT_TRUE (source.hasResettableState() && source.hasProcess (state) && source.hasUpdateCommand() && source.publishesToUi());
    EXPECT_FALSE (source.receivesNoteOn() || source.receivesNoteOff() || source.receivesKey() || source.receivesTempo());
    EXPECT_FALSE (source.clampsOutputs() || source.tracksOutputPeaks());
    EXPECT_EQ (source.getLatencyMs(), 0.0);
    EXPECT_EQ (source.getTypeCategory(), "Unknown");
}

// holder is an out-parameter that owns the new source; the returned reference stays valid only
// while the caller keeps holder, and a type id that builds another class makes the reference
// dynamic_cast throw std::bad_cast.
template <typename Source>
Source& sourceOf (int typeId, DataModelModSourceBase::Ptr& holder)
{
    holder = createModSource (typeId, emptyTree());
    return dynamic_cast<Source&> (*holder);
}
} // namespace

TEST (DataModelPitchTrackerModSource, ParametersTextsAndClearedHistory)
{
    DataModelModSourceBase::Ptr holder;
    auto& tracker = sourceOf<DataModelPitchTrackerModSource> (500, holder);

    EXPECT_EQ (tracker.getTypeName(), "Pitch Tracker");
    EXPECT_EQ (tracker.getTypeDescription(), "Analyzes pitch of monophonic sources");
    expectAnalyserFlags (tracker);
    expectRows (tracker, { { &tracker.getInputSource(), "inputsrc", 0, 0, 5, 1 },
                           { &tracker.getOutputMode(), "outmode", 0, 0, 1, 1 },
                           { &tracker.getBaseNote(), "basenote", 36, 36, 83, 1 },
                           { &tracker.getRangeSemitones(), "strange", 24, 1, 48, 1 },
                           { &tracker.getQuality(), "quali", 0.5f, 0, 1, 0.01f },
                           { &tracker.getSmoothing(), "smooth", 0, 0, 1, 0.01f } });

    const auto& input = tracker.getInputSource();
    EXPECT_EQ (input.getInvalidationChannels(), std::vector<int> { InvalidationChannel::graph });
    // Out-of-range values take the nearest end's text: -1 reads as Main In like 0, and 9 reads as
    // Tap 4 like 5.
    const std::vector<std::pair<int, const char*>> inputTexts { { -1, "Main In" }, { 0, "Main In" }, { 1, "SC In" },
                                                                 { 2, "Tap 1" },   { 5, "Tap 4" },   { 9, "Tap 4" } };
    for (const auto& [value, text] : inputTexts)
        EXPECT_EQ (input.getTextForValue (value), text) << value;

    const auto& mode = tracker.getOutputMode();
    EXPECT_EQ (mode.getTextForValue (0), "Pitch");
    EXPECT_EQ (mode.getTextForValue (1), "Clarity");
    EXPECT_EQ (mode.getTextForValue (7), "Clarity");

    EXPECT_EQ (tracker.getRangeSemitones().getTextForValue (24), "C1");
    // The expected names put the octave at note/12 - 1: 61 is 5*12 + 1, giving C#4, and 83 is 6*12
    // + 11, giving B5.
    const std::vector<std::pair<int, const char*>> notes { { 36, "C2" }, { 60, "C4" }, { 61, "C#4" }, { 83, "B5" } };
    for (const auto& [value, text] : notes)
        EXPECT_EQ (tracker.getBaseNote().getTextForValue (value), text) << value;

    // The history starts as one cleared channel of 16384 samples with its write position at the
    // start.
    EXPECT_EQ (tracker.pitchHistory.buffer.getNumChannels(), 1);
    EXPECT_EQ (tracker.pitchHistory.buffer.getNumSamples(), 16384);
    EXPECT_TRUE (tracker.pitchHistory.buffer.hasBeenCleared());
    EXPECT_EQ (tracker.pitchHistory.writeIndex.get(), 0);
}

TEST (DataModelPitchTrackerModSource, InputConnectionFollowsTheLiveClampedSource)
{
    DataModelModSourceBase::Ptr holder;
    auto& tracker = sourceOf<DataModelPitchTrackerModSource> (500, holder);

    EXPECT_EQ (tracker.getInputConnection (0), PortConnection::main);
    // getInputConnection reads the live value, so the change shows before any commit; the expected
    // numbers are the value plus 7, so 3 gives 10, the same connection as PortConnection::mixBus
    // (1).
    tracker.getInputSource().setValue (3); // live, not yet committed
    EXPECT_EQ (tracker.getInputConnection (0), 10);
    EXPECT_EQ (tracker.getInputConnection (0), PortConnection::mixBus (1));
    EXPECT_EQ (tracker.getInputConnection (1), PortConnection::none);

    // Values outside 0 to 5 are clamped first: 17 becomes 5, giving 12, and -4 becomes 0, giving
    // 7.
    tracker.getInputSource().setValueVar (17);
    EXPECT_EQ (tracker.getInputConnection (0), 12);
    tracker.getInputSource().setValueVar (-4);
    EXPECT_EQ (tracker.getInputConnection (0), 7);
}
} // namespace tarvex::test

namespace tarvex::test
{
TEST (DataModelIntonationToolModSource, ParametersTextsAndDisplayCurves)
{
    DataModelModSourceBase::Ptr holder;
    auto& intonation = sourceOf<DataModelIntonationToolModSource> (10000, holder);

    EXPECT_EQ (intonation.getTypeName(), "Intonation");
    EXPECT_EQ (intonation.getTypeDescription(), "Intonation comparison tool");
    expectAnalyserFlags (intonation);
    expectRows (intonation, { { &intonation.getInputSource(), "inputsrc", 0, 0, 5, 1 },
                              { &intonation.getOperationMode(), "opmode", 0, 0, 1, 1 },
                              { &intonation.getDuration(), "refdur", 1, 1, 10, 0.01f } });

    EXPECT_EQ (intonation.getInputSource().getInvalidationChannels(), std::vector<int> { InvalidationChannel::graph });
    EXPECT_EQ (intonation.getInputSource().getTextForValue (3), "Tap 2");
    EXPECT_EQ (intonation.getOperationMode().getTextForValue (-1), "Reference");
    EXPECT_EQ (intonation.getOperationMode().getTextForValue (1), "Comparison");

    // 5, the highest input, maps to connection 12 as in the pitch tracker, while port 2 stays
    // unconnected.
    intonation.getInputSource().setValue (5);
    EXPECT_EQ (intonation.getInputConnection (0), 12);
    EXPECT_EQ (intonation.getInputConnection (2), PortConnection::none);

    // Both display curves start as two channels of 10240 points with none counted, and neither a
    // recording request nor a recording is pending.
    for (const auto* curve : { &intonation.referenceCurve, &intonation.comparisonCurve })
    {
        EXPECT_EQ (curve->points.getNumChannels(), 2);
        EXPECT_EQ (curve->points.getNumSamples(), 10240);
        EXPECT_EQ (curve->count.load(), 0);
    }
    EXPECT_FALSE (intonation.recordRequest.load());
    EXPECT_FALSE (intonation.recording.load());
    EXPECT_EQ (intonation.pointsPerSecond.get(), 0);
}
} // namespace tarvex::test
