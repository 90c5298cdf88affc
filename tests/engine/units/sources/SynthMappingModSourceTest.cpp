/*
 * Checks the mapping source, which passes a routed input through a drawn curve or a shape function
 * and then applies reverse, bipolar centring and depth. The Mapping fixture commits the curve and
 * runs one block on construction. After that, map sets only the input and takes a single sample.
 * That lets the tests separate settings read per sample, such as the input and shape amount, from
 * ones read at a block start, such as curve type, reverse, bipolar and depth.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelMappingModSource.h"
#include "units/dsp/CurveShape.h"
#include "units/sources/SynthMappingModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct Mapping : RuntimeControlSource<DataModelMappingModSource, SynthMappingModSource>
{
    Mapping() : RuntimeControlSource (410)
    {
        // The curve is committed before the first block so that block's runtime reads it.
        source.getCurve().commitValueChanges();
        block();
    }

    float map (float input)
    {
        // No block runs here, so block-level settings stay as the last block left them.
        set (source.getInput().generic, input);
        return sample();
    }
};
} // namespace

TEST (SynthMappingModSource, AFreshSourcePassesItsInputThroughTheDrawnLine)
{
    Mapping mapping;

    for (const float x : { 0.0f, 0.3f, 0.5f, 1.0f })
        EXPECT_NEAR (mapping.map (x), x, 1.0e-6f);

    // The curve ignores depth and reverse; bipolar centres it.
    mapping.set (mapping.source.getDepth().generic, 0.5f);
    mapping.set (mapping.source.getReverse(), true);
    mapping.set (mapping.source.getBipolar(), true);
    mapping.block();
    // The curve passes 0.8 unchanged, and bipolar subtracts 0.5, giving 0.3. Depth and reverse
    // leave it alone.
    EXPECT_NEAR (mapping.map (0.8f), 0.3f, 1.0e-6f);

    mapping.publish();
    // playPosition records the input, 0.8, not the mapped output.
    EXPECT_EQ (mapping.source.getCurve().playPosition, 0.8f);
    EXPECT_NEAR (mapping.source.outputValue, 0.3f, 1.0e-6f);
}

TEST (SynthMappingModSource, ShapeModeBendsReversesCentresAndScales)
{
    Mapping mapping;
    mapping.set (mapping.source.getCurveType(), 1); // "Lin Exp" at 0.5: a straight line
    mapping.block();
    EXPECT_NEAR (mapping.map (0.2f), 0.2f, 1.0e-6f);

    mapping.set (mapping.source.getReverse(), true);
    mapping.set (mapping.source.getBipolar(), true);
    mapping.set (mapping.source.getDepth().generic, 0.5f);
    mapping.block();
    // Reverse gives 1 − 0.2 = 0.8, centring gives 0.3, and depth 0.5 gives 0.15.
    EXPECT_NEAR (mapping.map (0.2f), (0.8f - 0.5f) * 0.5f, 1.0e-6f); // centred, then scaled

    mapping.set (mapping.source.getReverse(), false);
    mapping.set (mapping.source.getBipolar(), false);
    mapping.set (mapping.source.getDepth().generic, 1.0f);

    // Curve types 1 to 6 match applyCurveShape shapes 0 to 5 exactly, with no tolerance.
    for (int type = 1; type <= 6; ++type)
    {
        mapping.set (mapping.source.getCurveType(), type);
        mapping.block();

        for (const float amount : { 0.0f, 0.3f, 1.0f })
        {
            // The amount changes with no block in between, so it is read per sample.
            mapping.set (mapping.source.getShapeAmount().generic, amount);

            for (const float x : { 0.0f, 0.25f, 0.9f })
                EXPECT_EQ (mapping.map (x), applyCurveShape (type - 1, amount, x)) << type << " " << amount << " " << x;
        }
    }
}

TEST (SynthMappingModSource, ACurveTypeChangeActsAtTheNextBlock)
{
    Mapping mapping;
    mapping.set (mapping.source.getShapeAmount().generic, 0.0f);
    mapping.set (mapping.source.getCurveType(), 1);
    // The type is set but no block has run, so the straight line still applies.
    EXPECT_NEAR (mapping.map (0.5f), 0.5f, 1.0e-6f);

    mapping.block();
    EXPECT_NEAR (mapping.map (0.5f), applyCurveShape (0, 0.0f, 0.5f), 1.0e-6f);
    // Makes sure the two mappings differ enough at 0.5 for the switch to be visible.
    EXPECT_GT (std::abs (mapping.map (0.5f) - 0.5f), 0.1f);
}
} // namespace tarvex::test
