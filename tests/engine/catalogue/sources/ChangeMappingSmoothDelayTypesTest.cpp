/*
 * Checks four modulation sources that process another source's input: the change analyzer (400),
 * mapping (410), smoothing filter (430) and delay (700). For each it compares the description
 * text, the child parameter layout, the generic targets and their ranges, and the builder flags.
 * expectLayout and expectInputSourceFlags hold the checks the four share. Each test then looks at
 * its type's own state: the change history buffer, the mapping curve and its curve types, the
 * smoothing display buffer, and the delay time and line.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelChangeAnalyzerModSource.h"
#include "catalogue/sources/DataModelDelayModSource.h"
#include "catalogue/sources/DataModelFilterModSource.h"
#include "catalogue/sources/DataModelMappingModSource.h"
#include "runtime/RuntimeState.h"
#include "units/sources/SynthDelayModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// Expected values for one generic target. A vector of these is given in target index order.
struct TargetLayout
{
    const char* tag;
    const char* displayName;
    float defaultValue, minValue, maxValue, interval;
};

// The unit's own children after "name" and "uuid", and its targets in index order.
void expectLayout (const DataModelModSourceBase& source, const juce::StringArray& parameters,
                   const std::vector<TargetLayout>& targets)
{
    auto tags = childTags (source);
    tags.removeRange (0, 2);
    EXPECT_EQ (tags, parameters);

    // The ASSERT stops the check before the loop could index past the real targets.
    ASSERT_EQ (source.getModTargets().size(), targets.size());

    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto& expected = targets[i];
        // Every target must be a DataModelGenericModTarget. dynamic_cast yields null for any other
        // type, and the failure names the expected tag.
        const auto* target = dynamic_cast<const DataModelGenericModTarget*> (source.getModTargets()[i]);
        ASSERT_NE (target, nullptr) << expected.tag;
        EXPECT_EQ (target->getTag().toString(), expected.tag);
        // A target's index must equal its position in getModTargets.
        EXPECT_EQ (target->getIndex(), (int) i);
        EXPECT_EQ (target->getNameValue().getValueVar().toString(), expected.displayName);
        EXPECT_EQ (target->generic.getDefaultValue(), expected.defaultValue) << expected.tag;
        EXPECT_EQ (target->generic.getMinValue(), expected.minValue) << expected.tag;
        EXPECT_EQ (target->generic.getMaxValue(), expected.maxValue) << expected.tag;
        EXPECT_EQ (target->generic.getInterval(), expected.interval) << expected.tag;
    }
}

// Every builder answer of a source that reads only its input: resettable state, process, update
// and publish; no notes, key, clamping or peaks; tempo as given.
void expectInputSourceFlags (const DataModelModSourceBase& source, bool resettable, bool tempo)
{
    // hasProcess needs a runtime state, so one is built here just to ask it.
    const RuntimeState state (1);
    EXPECT_EQ (source.hasResettableState(), resettable);
    EXPECT_EQ (source.receivesTempo(), tempo);
    EXPECT_TRUE (source.hasProcess (state) && source.hasUpdateCommand() && source.publishesToUi());
    EXPECT_FALSE (source.receivesNoteOn() || source.receivesNoteOff() || source.receivesKey());
    EXPECT_FALSE (source.clampsOutputs() || source.tracksOutputPeaks() || source.isSharedAcrossVoices());
}

// Creates a source from its type id with an empty tree, stores ownership in holder, and returns it
// as Source. A wrong type makes the reference cast throw std::bad_cast.
template <typename Source>
Source& sourceOf (int typeId, DataModelModSourceBase::Ptr& holder)
{
    holder = createModSource (typeId, emptyTree());
    return dynamic_cast<Source&> (*holder);
}
} // namespace

TEST (ChangeMappingSmoothDelayTypes, ChangeParametersAndClearedHistory)
{
    DataModelModSourceBase::Ptr holder;
    auto& change = sourceOf<DataModelChangeAnalyzerModSource> (400, holder);

    EXPECT_EQ (change.getTypeDescription(), "Analyzes rate of change of another mod source");
    // Only the input is a modulation target. Smoothing, bipolar and the response shape are plain
    // parameters.
    expectLayout (change, { "input", "smooth", "cbipol", "resctpe", "rescshp" }, { { "input", "Input", 0.5f, 0.0f, 1.0f, 0.001f } });
    // The change analyzer has resettable state and ignores tempo.
    expectInputSourceFlags (change, true, false);

    EXPECT_EQ (change.getSmoothing().getDefaultValue(), 0.1f);
    EXPECT_TRUE (change.getBipolar().committedValue);
    EXPECT_EQ (change.getResponseShapeType().getTextForValue (2), "Steep");
    EXPECT_EQ (change.getResponseShape().getDefaultValue(), 0.5f);

    // The history is one channel of 16384 samples. It starts cleared, all zero, with writing at
    // index 0.
    EXPECT_EQ (change.history.buffer.getNumChannels(), 1);
    EXPECT_EQ (change.history.buffer.getNumSamples(), 16384);
    EXPECT_TRUE (change.history.buffer.hasBeenCleared());
    EXPECT_EQ (change.history.buffer.getMagnitude (0, 16384), 0.0f);
    EXPECT_EQ (change.history.writeIndex, 0);
}

TEST (ChangeMappingSmoothDelayTypes, MappingTargetsCurveAndCurveTypes)
{
    DataModelModSourceBase::Ptr holder;
    // The mapping source has three targets (input, shape and depth) and no resettable state.
    auto& mapping = sourceOf<DataModelMappingModSource> (410, holder);

    EXPECT_EQ (mapping.getTypeDescription(), "Maps input to a user definable curve");
    expectLayout (mapping, { "input", "cshp", "gain", "cbipol", "crev", "ctpe", "usrcurve" },
                  { { "input", "Input", 0.0f, 0.0f, 1.0f, 0.001f },
                    { "cshp", "Shape", 0.5f, 0.0f, 1.0f, 0.001f },
                    { "gain", "Depth", 1.0f, 0.0f, 1.0f, 0.001f } });
    expectInputSourceFlags (mapping, false, false);

    // The default user curve runs straight from (0, 0) to (1, 1), with zero curvature at both
    // points.
    const auto points = mapping.getCurve().getCurrentCurve().points;
    ASSERT_EQ (points.size(), 2);
    EXPECT_EQ ((std::array { points[0].x, points[0].y, points[0].curve, points[1].x, points[1].y, points[1].curve }),
               (std::array { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }));
    EXPECT_TRUE (mapping.getCurve().showsPlayPosition);
    // The grid resolution is stored as a float var of 2.0.
    EXPECT_EQ (mapping.getCurve().getGridResX().getValueVar(), juce::var (2.0f));

    const juce::StringArray texts { "Custom", "Lin Exp", "Inv Exp", "Steep", "Smooth 1", "Smooth 2", "Smooth 3" };
    for (int type = 0; type < texts.size(); ++type)
        EXPECT_EQ (mapping.getCurveType().getTextForValue (type), texts[type]);

    // The maximum of 6 matches the seven curve-type texts from 0 to 6.
    EXPECT_EQ (mapping.getCurveType().getMaxValue(), 6);
    EXPECT_FALSE (mapping.getBipolar().committedValue || mapping.getReverse().committedValue);
}

TEST (ChangeMappingSmoothDelayTypes, SmoothTargetsAndDisplayBufferOutsideTheDocument)
{
    DataModelModSourceBase::Ptr holder;
    auto& smooth = sourceOf<DataModelFilterModSource> (430, holder);

    EXPECT_EQ (smooth.getTypeDescription(), "Smoothes input with adjustable rise and fall times");
    // Rise and fall use a finer interval, 0.0001, than the input target.
    expectLayout (smooth, { "input", "atk", "rls", "bipol" },
                  { { "input", "Input", 0.0f, 0.0f, 1.0f, 0.001f },
                    { "atk", "Rise", 0.01f, 0.0f, 1.0f, 0.0001f },
                    { "rls", "Fall", 0.025f, 0.0f, 1.0f, 0.0001f } });
    expectInputSourceFlags (smooth, true, false);

    // The display buffer is tagged "uibuf" but is not one of the children listed above.
    const auto& display = smooth.getDisplay();
    EXPECT_EQ (display.getTag().toString(), "uibuf");
    EXPECT_EQ (display.getNumChannels(), 1);
    EXPECT_EQ (display.getSize(), 16384);
    // It has no parent, so it lives outside the document tree.
    EXPECT_EQ (display.getParent(), nullptr);
}

TEST (ChangeMappingSmoothDelayTypes, DelayTimeTempoAndLine)
{
    DataModelModSourceBase::Ptr holder;
    auto& delay = sourceOf<DataModelDelayModSource> (700, holder);

    EXPECT_EQ (delay.getTypeDescription(), "Delays another mod source");
    expectLayout (delay, { "input", "dlytme", "cbipol" }, { { "input", "Input", 0.0f, 0.0f, 1.0f, 0.001f } });
    // The delay is the only one of these four sources that receives tempo.
    expectInputSourceFlags (delay, true, true);

    const auto& time = delay.getDelayTime();
    // The delay time is a duration with a 0.0 default and a maximum of 5.0.
    EXPECT_EQ (time.getMode(), DataModelTimeSource::durationMode);
    EXPECT_EQ (time.getTimeValue().getDefaultValue(), 0.0f);
    EXPECT_EQ (time.getTimeValue().getMaxValue(), 5.0f);
    EXPECT_EQ (time.getTimeValue().getInterval(), 0.00001f);

    const auto unit = delay.createSynthUnit();
    // The runtime unit must be a SynthDelayModSource.
    ASSERT_NE (dynamic_cast<SynthDelayModSource*> (unit.get()), nullptr);
    // The line length is a fixed static constant of the runtime class.
    EXPECT_EQ (SynthDelayModSource::lineLength, 1921024);
    // The runtime unit has one target, matching the single input target.
    EXPECT_EQ (unit->modTargets.size(), 1u);
}
} // namespace tarvex::test
