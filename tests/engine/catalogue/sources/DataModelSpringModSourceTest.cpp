/*
 * Builds the spring modulation source through the factory from an empty tree and checks its child
 * tags, its three modulation targets against a table, its blend, output mode and bipolar defaults,
 * its display buffer, its flags and the synth unit it creates. The table rows are listed in target
 * index order, so row i must also be getModTargets()[i] and report index i.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelSpringModSource.h"
#include "runtime/RuntimeState.h"
#include "units/sources/SynthSpringModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (DataModelSpringModSource, ParametersTargetsAndDisplay)
{
    // Type id 440 must build this class, or the reference dynamic_cast throws std::bad_cast.
    const auto holder = createModSource (440, emptyTree());
    auto& spring = dynamic_cast<DataModelSpringModSource&> (*holder);

    EXPECT_EQ (spring.getTypeName(), "Spring");
    EXPECT_FALSE (spring.isSharedAcrossVoices());
    auto tags = childTags (spring);
    tags.removeRange (0, 2); // "name", "uuid"
    EXPECT_EQ (tags, juce::StringArray ({ "input", "stiff", "damp", "blend", "outmde", "bipol" }));

    struct TargetRow
    {
        const DataModelGenericModTarget* target;
        const char* name;
        float defaultValue, maxValue;
    };

    // Every target ranges up from 0; only the default and maximum differ, e.g. Tension goes up to
    // 2 with a default of 0.25.
    const TargetRow targets[] { { &spring.getInput(), "Input", 0.5f, 1.0f },
                                { &spring.getStiffness(), "Tension", 0.25f, 2.0f },
                                { &spring.getDamping(), "Damping", 0.4f, 1.0f } };

    ASSERT_EQ (spring.getModTargets().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& row = targets[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (spring.getModTargets()[(size_t) i], row.target);
        EXPECT_EQ (row.target->getIndex(), i);
        EXPECT_EQ (row.target->getNameValue().getValueVar().toString(), row.name);
        EXPECT_EQ (row.target->generic.getDefaultValue(), row.defaultValue);
        EXPECT_EQ (row.target->generic.getMinValue(), 0.0f);
        EXPECT_EQ (row.target->generic.getMaxValue(), row.maxValue);
        EXPECT_EQ (row.target->generic.getInterval(), 0.001f);
    }

    EXPECT_EQ (spring.getBlend().getDefaultValue(), 1.0f);
    EXPECT_EQ (spring.getBlend().getInterval(), 0.001f);
    EXPECT_EQ (spring.getOutputMode().getTextForValue (0), "Spring Position");
    EXPECT_EQ (spring.getOutputMode().getTextForValue (1), "Spring Offset");
    EXPECT_FALSE (spring.getBipolar().committedValue);

    // The display holds two channels of 16384 samples.
    EXPECT_EQ (spring.getDisplay().getNumChannels(), 2);
    EXPECT_EQ (spring.getDisplay().getSize(), 16384);
    EXPECT_EQ (spring.getDisplay().getParent(), nullptr); // not part of the document

    const RuntimeState state (1);
    EXPECT_TRUE (spring.hasResettableState() && spring.hasProcess (state) && spring.publishesToUi());
    EXPECT_FALSE (spring.receivesNoteOn() || spring.receivesTempo());

    // The runtime unit is the spring class with the same three targets.
    const auto unit = spring.createSynthUnit();
    ASSERT_NE (dynamic_cast<SynthSpringModSource*> (unit.get()), nullptr);
    EXPECT_EQ (unit->modTargets.size(), 3u);
}
} // namespace tarvex::test
