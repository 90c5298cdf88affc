/*
 * Checks that the mod-source factory builds the ADSR, curve and LFO data-model sources for their
 * type ids, and that each one has the expected parameter tags in declaration order, defaults,
 * ranges, modulation targets and capability flags. Each test creates a source from an empty tree
 * and casts it to the concrete class; a failing reference cast throws, which fails the test. It
 * then checks the data model and finally builds the runtime synth unit, which must be of the
 * matching class and carry the same number of targets. The helpers compare user curves as plain
 * point triples and strip the leading name and uuid tags from a unit's children.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelAdsrModSource.h"
#include "catalogue/sources/DataModelCurveModSource.h"
#include "catalogue/sources/DataModelLfoModSource.h"
#include "runtime/RuntimeState.h"
#include "units/sources/SynthAdsrModSource.h"
#include "units/sources/SynthCurveModSource.h"
#include "units/sources/SynthLfoModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// Flattens the curve's current points into (x, y, curve) triples, so that a whole curve can be
// compared with one EXPECT_EQ against a brace list.
std::vector<std::array<float, 3>> pointsOf (const DataModelUserCurve& curve)
{
    std::vector<std::array<float, 3>> points;
    for (const auto& p : curve.getCurrentCurve().points)
        points.push_back ({ p.x, p.y, p.curve });
    return points;
}

// Checks the points and also the settings that both played curves share: a grid of 2 by 2 and a
// shown play position.
void expectPlayedCurve (const DataModelUserCurve& curve, const std::vector<std::array<float, 3>>& points)
{
    EXPECT_EQ (pointsOf (curve), points);
    EXPECT_EQ (curve.getGridResX().getValueVar(), juce::var (2.0f));
    EXPECT_EQ (curve.getGridResY().getValueVar(), juce::var (2.0f));
    EXPECT_TRUE (curve.showsPlayPosition);
}

// Returns a unit's child tags without the first two, so that only the parameter tags remain, in
// declaration order.
juce::StringArray parameterTags (const DataModelUnitBase& unit)
{
    auto tags = childTags (unit);
    tags.removeRange (0, 2); // "name", "uuid"
    return tags;
}
} // namespace

TEST (EnvelopeModSourceTypes, AdsrParametersDepthTargetAndFlags)
{
    // Type id 101 must give an ADSR source; if it does not, the dynamic_cast to a reference throws
    // std::bad_cast and gtest reports the test as failed.
    const auto holder = createModSource (101, emptyTree());
    auto& adsr = dynamic_cast<DataModelAdsrModSource&> (*holder);

    EXPECT_EQ (adsr.getTypeName(), "ADSR");
    EXPECT_EQ (adsr.getTypeDescription(), "ADSR Envelope");
    EXPECT_FALSE (adsr.isSharedAcrossVoices());

    auto tags = childTags (adsr);
    tags.removeRange (0, 2); // "name", "uuid"
    EXPECT_EQ (tags, juce::StringArray ({ "atkts", "dects", "suslevel", "relts", "atkctpe", "atkcshp", "decctpe", "deccshp",
                                          "relctpe", "relcshp", "gain" }));

    // All three timed stages share one setup: duration mode, default 0.1, maximum 10 and a step of
    // 0.00001.
    for (const auto* stage : { &adsr.getAttack(), &adsr.getDecay(), &adsr.getRelease() })
    {
        EXPECT_EQ (stage->getMode(), DataModelTimeSource::durationMode);
        EXPECT_EQ (stage->getTimeValue().getDefaultValue(), 0.1f);
        EXPECT_EQ (stage->getTimeValue().getMaxValue(), 10.0f);
        EXPECT_EQ (stage->getTimeValue().getInterval(), 0.00001f);
    }

    EXPECT_EQ (adsr.getSustain().getDefaultValue(), 0.5f);
    EXPECT_EQ (adsr.getSustain().getInterval(), 0.001f);

    // Each stage's shape type has choices 0 to 5, and choice 0 reads "Lin Exp"; every shape amount
    // defaults to 0.5.
    for (const auto* type : { &adsr.getAttackShapeType(), &adsr.getDecayShapeType(), &adsr.getReleaseShapeType() })
    {
        EXPECT_EQ (type->getMaxValue(), 5);
        EXPECT_EQ (type->getTextForValue (0), "Lin Exp");
    }

    for (const auto* amount : { &adsr.getAttackShape(), &adsr.getDecayShape(), &adsr.getReleaseShape() })
        EXPECT_EQ (amount->getDefaultValue(), 0.5f);

    // Depth is the only target, so entry 0 must be the very same parameter object; the check
    // compares addresses, not values.
    ASSERT_EQ (adsr.getModTargets().size(), 1u);
    EXPECT_EQ (adsr.getModTargets()[0], &adsr.getDepth());
    EXPECT_EQ (adsr.getDepth().getNameValue().getValueVar().toString(), "Depth");
    EXPECT_EQ (adsr.getDepth().generic.getDefaultValue(), 1.0f);
    EXPECT_EQ (adsr.stagePosition, 0.0f);

    // A one-voice runtime state, which is enough to ask whether the source has a process step.
    const RuntimeState state (1);
    EXPECT_TRUE (adsr.hasResettableState() && adsr.hasProcess (state) && adsr.hasUpdateCommand());
    EXPECT_TRUE (adsr.receivesNoteOn() && adsr.receivesNoteOff() && adsr.receivesTempo() && adsr.publishesToUi());
    EXPECT_FALSE (adsr.receivesKey() || adsr.clampsOutputs() || adsr.tracksOutputPeaks());

    // The runtime unit must be a SynthAdsrModSource that starts in the idle stage and has the one
    // depth target.
    const auto unit = adsr.createSynthUnit();
    const auto* envelope = dynamic_cast<SynthAdsrModSource*> (unit.get());
    ASSERT_NE (envelope, nullptr);
    EXPECT_EQ (envelope->getStage(), SynthAdsrModSource::idleStage);
    EXPECT_EQ (unit->modTargets.size(), 1u);
}

TEST (EnvelopeModSourceTypes, CurveParametersCurveAndFlags)
{
    // Type id 150 must give the curve source, with the same cast check as the ADSR test.
    const auto holder = createModSource (150, emptyTree());
    auto& curve = dynamic_cast<DataModelCurveModSource&> (*holder);

    EXPECT_EQ (curve.getTypeName(), "Curve");
    EXPECT_EQ (curve.getTypeDescription(), "Custom Envelope");
    EXPECT_FALSE (curve.isSharedAcrossVoices());
    EXPECT_EQ (parameterTags (curve), juce::StringArray ({ "durts", "rltrg", "gain", "usrcurve" }));

    // Unlike the ADSR stages, the duration also has a minimum of 0.001; both its default and its
    // step differ from theirs.
    const auto& duration = curve.getDuration();
    EXPECT_EQ (duration.getMode(), DataModelTimeSource::durationMode);
    EXPECT_EQ (duration.getTimeValue().getDefaultValue(), 1.0f);
    EXPECT_EQ (duration.getTimeValue().getMinValue(), 0.001f);
    EXPECT_EQ (duration.getTimeValue().getMaxValue(), 10.0f);
    EXPECT_EQ (duration.getTimeValue().getInterval(), 0.001f);
    EXPECT_FALSE (curve.getReleaseTrigger().committedValue);

    // The default curve falls in a straight line from y = 1 at x = 0 to y = 0 at x = 1, with a
    // curve amount of 0 on both points.
    expectPlayedCurve (curve.getCurve(), { { 0, 1, 0 }, { 1, 0, 0 } });

    ASSERT_EQ (curve.getModTargets().size(), 1u);
    EXPECT_EQ (curve.getModTargets()[0], &curve.getDepth());
    EXPECT_EQ (curve.getDepth().getNameValue().getValueVar().toString(), "Depth");
    EXPECT_EQ (curve.getDepth().generic.getDefaultValue(), 1.0f);

    const RuntimeState state (1);
    EXPECT_TRUE (curve.hasResettableState() && curve.hasProcess (state) && curve.hasUpdateCommand() && curve.publishesToUi());
    EXPECT_TRUE (curve.receivesNoteOn() && curve.receivesNoteOff() && curve.receivesTempo());
    EXPECT_FALSE (curve.receivesKey() || curve.clampsOutputs() || curve.tracksOutputPeaks());

    const auto unit = curve.createSynthUnit();
    const auto* runtime = dynamic_cast<SynthCurveModSource*> (unit.get());
    ASSERT_NE (runtime, nullptr);
    // A fresh runtime curve reports position 1.0, the end of the curve, before any note has
    // started it.
    EXPECT_EQ (runtime->getPosition(), 1.0);
    EXPECT_EQ (unit->modTargets.size(), 1u);
}

TEST (EnvelopeModSourceTypes, LfoParametersTargetsCurveAndFlags)
{
    // Type id 200 must give the LFO source.
    const auto holder = createModSource (200, emptyTree());
    auto& lfo = dynamic_cast<DataModelLfoModSource&> (*holder);

    EXPECT_EQ (lfo.getTypeName(), "LFO");
    EXPECT_EQ (lfo.getTypeDescription(), "LFO with basic or custom shapes");
    EXPECT_FALSE (lfo.isSharedAcrossVoices());
    EXPECT_EQ (parameterTags (lfo),
               juce::StringArray ({ "rate", "lfotype", "lforetrig", "transsync", "lfobipol", "lfophase", "gain", "usrcurve" }));

    // "gain" is declared after five plain values yet is target 1; "rate" keeps its own name.
    ASSERT_EQ (lfo.getModTargets().size(), 2u);
    EXPECT_EQ (lfo.getModTargets()[0], &lfo.getRate());
    EXPECT_EQ (lfo.getModTargets()[1], &lfo.getDepth());
    // Target indices follow target order, not tag order: rate is 0 and depth is 1, although "gain"
    // is declared after five other tags.
    EXPECT_EQ (lfo.getRate().getIndex(), 0);
    EXPECT_EQ (lfo.getDepth().getIndex(), 1);
    EXPECT_EQ (lfo.getRate().getNameValue().getValueVar().toString(), "Rate");
    EXPECT_EQ (lfo.getDepth().getNameValue().getValueVar().toString(), "Depth");
    // Rate lies between a "from" time (default 1) and a "to" time (default 10, maximum 1000), and
    // its position defaults to the "from" end at 0.
    EXPECT_EQ (lfo.getRate().position.getDefaultValue(), 0.0f);
    EXPECT_EQ (lfo.getRate().from.getTimeValue().getDefaultValue(), 1.0f);
    EXPECT_EQ (lfo.getRate().to.getTimeValue().getDefaultValue(), 10.0f);
    EXPECT_EQ (lfo.getRate().to.getTimeValue().getMaxValue(), 1000.0f);

    // Bipolar output is on by default, both in the committed value and through isBipolar.
    EXPECT_TRUE (lfo.getBipolar().committedValue);
    EXPECT_TRUE (lfo.isBipolar());
    EXPECT_EQ (lfo.getPhaseOffset().getInterval(), 0.01f);

    // Seven shapes, index 0 to 6, with "Custom" last at index 6.
    const juce::StringArray shapeTexts { "Sine", "Triangle", "Saw", "Square", "Random S&H", "Random S&H ramped", "Custom" };
    for (int shape = 0; shape < shapeTexts.size(); ++shape)
        EXPECT_EQ (lfo.getShape().getTextForValue (shape), shapeTexts[shape]);

    // 7 is one past the last shape; after the commit the committed value is 6, the last valid
    // choice.
    lfo.getShape().setValue (7);
    lfo.getShape().commitValueChanges();
    EXPECT_EQ (lfo.getShape().committedValue, 6);

    // The LFO's default curve is a triangle: 0 at both ends and 1 at x = 0.5.
    expectPlayedCurve (lfo.getCurve(), { { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } });

    const RuntimeState state (1);
    EXPECT_TRUE (lfo.hasResettableState() && lfo.hasProcess (state) && lfo.hasUpdateCommand() && lfo.publishesToUi());
    EXPECT_TRUE (lfo.receivesNoteOn() && lfo.receivesTempo());
    // Unlike the two envelopes, the LFO does not receive note-off.
    EXPECT_FALSE (lfo.receivesNoteOff() || lfo.receivesKey() || lfo.clampsOutputs() || lfo.tracksOutputPeaks());
    EXPECT_EQ (lfo.displayPhase, 0.0f);

    const auto unit = lfo.createSynthUnit();
    ASSERT_NE (dynamic_cast<SynthLfoModSource*> (unit.get()), nullptr);
    // Both targets, rate and depth, are carried over to the runtime unit.
    EXPECT_EQ (unit->modTargets.size(), 2u);
}
} // namespace tarvex::test
