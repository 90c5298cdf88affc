#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelAdsrModSource.h"
#include "runtime/RuntimeState.h"
#include "units/sources/SynthAdsrModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (EnvelopeModSourceTypes, AdsrParametersDepthTargetAndFlags)
{
    const auto holder = createModSource (101, emptyTree());
    auto& adsr = dynamic_cast<DataModelAdsrModSource&> (*holder);

    EXPECT_EQ (adsr.getTypeName(), "ADSR");
    EXPECT_EQ (adsr.getTypeDescription(), "ADSR Envelope");
    EXPECT_FALSE (adsr.isSharedAcrossVoices());

    auto tags = childTags (adsr);
    tags.removeRange (0, 2); // "name", "uuid"
    EXPECT_EQ (tags, juce::StringArray ({ "atkts", "dects", "suslevel", "relts", "atkctpe", "atkcshp", "decctpe", "deccshp",
                                          "relctpe", "relcshp", "gain" }));

    for (const auto* stage : { &adsr.getAttack(), &adsr.getDecay(), &adsr.getRelease() })
    {
        EXPECT_EQ (stage->getMode(), DataModelTimeSource::durationMode);
        EXPECT_EQ (stage->getTimeValue().getDefaultValue(), 0.1f);
        EXPECT_EQ (stage->getTimeValue().getMaxValue(), 10.0f);
        EXPECT_EQ (stage->getTimeValue().getInterval(), 0.00001f);
    }

    EXPECT_EQ (adsr.getSustain().getDefaultValue(), 0.5f);
    EXPECT_EQ (adsr.getSustain().getInterval(), 0.001f);

    for (const auto* type : { &adsr.getAttackShapeType(), &adsr.getDecayShapeType(), &adsr.getReleaseShapeType() })
    {
        EXPECT_EQ (type->getMaxValue(), 5);
        EXPECT_EQ (type->getTextForValue (0), "Lin Exp");
    }

    for (const auto* amount : { &adsr.getAttackShape(), &adsr.getDecayShape(), &adsr.getReleaseShape() })
        EXPECT_EQ (amount->getDefaultValue(), 0.5f);

    ASSERT_EQ (adsr.getModTargets().size(), 1u);
    EXPECT_EQ (adsr.getModTargets()[0], &adsr.getDepth());
    EXPECT_EQ (adsr.getDepth().getNameValue().getValueVar().toString(), "Depth");
    EXPECT_EQ (adsr.getDepth().generic.getDefaultValue(), 1.0f);
    EXPECT_EQ (adsr.stagePosition, 0.0f);

    const RuntimeState state (1);
    EXPECT_TRUE (adsr.hasResettableState() && adsr.hasProcess (state) && adsr.hasUpdateCommand());
    EXPECT_TRUE (adsr.receivesNoteOn() && adsr.receivesNoteOff() && adsr.receivesTempo() && adsr.publishesToUi());
    EXPECT_FALSE (adsr.receivesKey() || adsr.clampsOutputs() || adsr.tracksOutputPeaks());

    const auto unit = adsr.createSynthUnit();
    const auto* envelope = dynamic_cast<SynthAdsrModSource*> (unit.get());
    ASSERT_NE (envelope, nullptr);
    EXPECT_EQ (envelope->getStage(), SynthAdsrModSource::idleStage);
    EXPECT_EQ (unit->modTargets.size(), 1u);
}
} // namespace tarvex::test
