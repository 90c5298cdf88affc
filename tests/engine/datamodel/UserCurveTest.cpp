/*
 * Tests of UserCurveData, a list of points with x, y and bend values, and of DataModelUserCurve,
 * the node that stores such a curve as a binary blob in its element. A blob holds an int count
 * followed by three floats per point. parse falls back to the default curve from 0,0 to 1,1 when
 * the count, size or x order is wrong, and clamps out-of-range numbers otherwise. The node holds a
 * current curve, set by setPoints or loaded from a document, and copies it into its committed
 * points on the next value pass without allocating, even for long curves.
 */
#include "DocumentFixtures.h"

#include "datamodel/DataModelIds.h"
#include "datamodel/DataModelUserCurve.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tarvex::test
{
namespace
{
struct RawPoint { float x, y, curve; };

// A blob as a document could hold it: any count, any records, any size.
juce::MemoryBlock rawBlob (std::int32_t count, std::initializer_list<RawPoint> records, int trimBytes = 0)
{
    // Writes the count as given and then every record, whether or not they agree; trimBytes cuts
    // bytes off the end to make a short blob.
    juce::MemoryOutputStream out;
    out.writeInt (count);
    for (const auto& r : records)
    {
        out.writeFloat (r.x);
        out.writeFloat (r.y);
        out.writeFloat (r.curve);
    }
    auto block = out.getMemoryBlock();
    block.setSize (block.getSize() - (size_t) trimBytes);
    return block;
}

UserCurveData parsed (const juce::MemoryBlock& blob)
{
    // clearQuick drops the default points, so any points compared afterwards were produced by
    // parse itself.
    UserCurveData curve;
    curve.points.clearQuick();
    curve.parse (&blob);
    return curve;
}

UserCurveData curveOf (std::initializer_list<UserCurvePoint> points)
{
    UserCurveData curve;
    curve.points.clearQuick();
    for (const auto& p : points)
        curve.points.add (p);
    return curve;
}

// A default-constructed curve: the result every malformed blob must give.
const UserCurveData defaultCurve;
const float nan = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (UserCurveData, TheDefaultCurveIsA28ByteBlobThatReadsBack)
{
    // 4 bytes of count plus two points of 12 bytes each make 28.
    const auto blob = defaultCurve.serialise();
    EXPECT_EQ (blob.getSize(), 28u);
    EXPECT_EQ (blob, rawBlob (2, { { 0, 0, 0 }, { 1, 1, 0 } }));
    EXPECT_TRUE (parsed (blob) == defaultCurve);

    // A three-point curve with nonzero bends must come back unchanged from serialise and parse.
    const auto curve = curveOf ({ { 0, 0.2f, 0.5f }, { 0.3f, 0.7f, -0.25f }, { 1, 0.4f, 0 } });
    EXPECT_TRUE (parsed (curve.serialise()) == curve);
}

TEST (UserCurveData, MalformedBlobsGiveTheDefaultCurve)
{
    struct Case { const char* what; juce::MemoryBlock blob; };
    const Case cases[] = {
        { "empty", {} },
        { "no points", rawBlob (0, {}) },
        { "one point", rawBlob (1, { { 0, 0, 0 } }) },
        { "negative count", rawBlob (-1, {}) },
        { "one byte short", rawBlob (3, { { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }, 1) },
        { "one point too many", rawBlob (2, { { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }) },
        // 4 + 12 n wraps to 40 in 32 bits: a check in 32 bits would read a billion points.
        { "wrapping count", rawBlob (1073741827, { { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }) },
        { "first x not 0", rawBlob (2, { { 0.1f, 0, 0 }, { 1, 1, 0 } }) },
        { "first x NaN", rawBlob (2, { { nan, 0, 0 }, { 1, 1, 0 } }) },
        { "last x not 1", rawBlob (2, { { 0, 0, 0 }, { 0.9f, 1, 0 } }) },
        { "falling x", rawBlob (4, { { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 0.4f, 0.5f, 0 }, { 1, 1, 0 } }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (parsed (c.blob) == defaultCurve);
    }

    // A null blob pointer also gives the default curve.
    UserCurveData fromNull;
    fromNull.points.clearQuick();
    fromNull.parse (nullptr);
    EXPECT_TRUE (fromNull == defaultCurve);
}

TEST (UserCurveData, OutOfRangeNumbersAreClampedAndTheLastBendIsZero)
{
    // Traced: y 2 becomes 1, a NaN bend -1, x 1.5 becomes 1, a NaN y 0, bends 3 and -7 become 1
    // and -1, and the last point's bend 0.8 is forced to 0.
    const auto curve = parsed (rawBlob (4, { { 0, 2, nan }, { 1.5f, nan, 3 }, { 1, -1, -7 }, { 1, 0.5f, 0.8f } }));
    const auto expected = curveOf ({ { 0, 1, -1 }, { 1, 0, 1 }, { 1, 0, -1 }, { 1, 0.5f, 0 } });
    EXPECT_TRUE (curve == expected);
}

TEST (UserCurveData, MovingAPointKeepsTheEndsAndTheOrder)
{
    UserCurveData curve;
    // Point 0 keeps x 0; only its y changes, clamped from 2 to 1.
    curve.movePoint (0, 0.7f, 2.0f);
    EXPECT_TRUE (curve == curveOf ({ { 0, 1, 0 }, { 1, 1, 0 } }));

    curve = curveOf ({ { 0, 0, 0 }, { 0.3f, 0.3f, 0.5f }, { 0.6f, 0.6f, 0 }, { 1, 1, 0 } });
    // Traced: point 1 asks for x 0.9 and stops at 0.6 with the NaN y turned into 0; point 2 then
    // asks for 0.1 and stops at 0.6, where point 1 now sits.
    curve.movePoint (1, 0.9f, nan);  // stops at its right neighbour
    curve.movePoint (2, 0.1f, 0.2f); // stops at its left neighbour
    curve.movePoint (3, 0.2f, 0.9f); // the last stays at 1
    curve.movePoint (4, 0.5f, 0.5f); // no such point
    EXPECT_TRUE (curve == curveOf ({ { 0, 0, 0 }, { 0.6f, 0, 0.5f }, { 0.6f, 0.2f, 0 }, { 1, 0.9f, 0 } }));
}

TEST (DataModelUserCurve, NewPointsAreCommittedByTheNextPass)
{
    // The -1 arguments keep the grid defaults: x resolution 4 and a y maximum of 24.
    DataModelUserCurve curve ("usrcurve", -1, -1, -1);
    EXPECT_EQ (curve.getType(), "usercurve");
    EXPECT_EQ (curve.getValueVar(), juce::var (0));
    EXPECT_EQ (curve.getGridResX().getDefaultValue(), 4.0f);
    EXPECT_EQ (curve.getGridResY().getMaxValue(), 24.0f);
    EXPECT_EQ (*curve.getTree()[DataModelIds::curvedata].getBinaryData(), defaultCurve.serialise());
    EXPECT_EQ (curve.getCommittedPoints().size(), 2);

    const auto line = curveOf ({ { 0, 0.5f, 0 }, { 0.5f, 1, 0.3f }, { 1, 0, 0 } });
    // setPoints changes only the current curve; the committed points stay at the default two until
    // a pass.
    curve.setPoints (line);
    EXPECT_TRUE (curve.getCurrentCurve() == line);
    EXPECT_EQ (curve.getCommittedPoints().size(), 2);

    curve.commitValueChanges();
    EXPECT_EQ (curve.getCommittedPoints().size(), 3);
    // The committed first point has y 0.5, so evaluating at x 0 gives 0.5.
    EXPECT_FLOAT_EQ (evaluateUserCurve (curve.getCommittedView (false), 0.0f), 0.5f);

    // Another pass without a new curve keeps it.
    curve.setValueVar (0);
    curve.commitValueChanges();
    EXPECT_EQ (curve.getCommittedPoints().size(), 3);

    // With the grid set to 2, 2 and 16, the x default is 2, the y maximum 16 and the y interval 2.
    const DataModelUserCurve device ("curve", 2, 2, 16);
    EXPECT_EQ (device.getGridResX().getDefaultValue(), 2.0f);
    EXPECT_EQ (device.getGridResY().getMaxValue(), 16.0f);
    EXPECT_EQ (device.getGridResY().getInterval(), 2.0f);
}

TEST (DataModelUserCurve, ReadsJucesOwnBase64FormFromADocumentAndNormalisesWhatItRestores)
{
    // As JUCE writes a binary attribute: its own base64 variant with the size in front.
    const auto xml = juce::parseXML (R"(<usrcurve type="usercurve" value="0" )"
                                     R"(base64:curvedata="40.C...................+....7C...nO....+B...9C...3O......">)"
                                     R"(<gridresx type="float" value="8"/></usrcurve>)");
    ASSERT_NE (xml, nullptr);
    const auto loaded = juce::ValueTree::fromXml (*xml);
    const auto expected = curveOf ({ { 0, 0, 0.5f }, { 0.5f, 0.25f, -0.5f }, { 1, 1, 0 } });

    // Adopted by attaching to a loaded document...
    juce::ValueTree unit ("lfo");
    unit.appendChild (loaded.createCopy(), nullptr);
    DataModelUserCurve adopted ("usrcurve", -1, -1, -1);
    // The unit already holds a usrcurve child, so attaching adopts it with its blob and gridresx;
    // that value stays the loaded text "8".
    adopted.attachToTree (unit, -1);
    adopted.commitValueChanges();
    ASSERT_EQ (adopted.getCommittedPoints().size(), 3);
    EXPECT_FLOAT_EQ (adopted.getCommittedPoints()[1].curve, -0.5f);
    EXPECT_EQ (adopted.getGridResX().getValueVar(), juce::var ("8"));

    // ...or restored from it.
    DataModelUserCurve restored ("usrcurve", -1, -1, -1);
    // Restoring copies the blob into the node's own element, and the next commit parses it into
    // three points.
    restored.restoreFromTree (loaded);
    restored.commitValueChanges();
    EXPECT_TRUE (restored.getCurrentCurve() == expected);
    EXPECT_EQ (restored.getCommittedPoints().size(), 3);

    // A restored blob is stored again as the parser read it.
    auto clamped = loaded.createCopy();
    // Point 0 has y 5 and the last point a bend of 9; after the restore the element holds y 1 and
    // bend 0.
    clamped.setProperty (DataModelIds::curvedata, rawBlob (3, { { 0, 5, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 9 } }), nullptr);
    restored.restoreFromTree (clamped);
    EXPECT_EQ (*restored.getTree()[DataModelIds::curvedata].getBinaryData(),
               rawBlob (3, { { 0, 1, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }));
}

TEST (DataModelUserCurve, ALongCurveIsCommittedWithoutAllocating)
{
    // The curve is registered under a root that is attached and fully committed, so the later pass
    // carries only the new curve.
    TestRoot root;
    DataModelUserCurve curve ("usrcurve", -1, -1, -1);
    root.addChild (&curve);
    root.createValueTree();
    juce::ValueTree top ("Tarvex");
    root.attachToTree (top, -1);
    root.commitChanges (true);

    UserCurveData longCurve;
    longCurve.points.clearQuick();
    // Five times reservedPoints, and the commit below must still allocate nothing.
    constexpr int numPoints = 5 * UserCurveData::reservedPoints;
    for (int i = 0; i < numPoints; ++i)
        longCurve.points.add ({ (float) i / (numPoints - 1), (float) (i % 2), 0 });
    curve.setPoints (longCurve);

    {
        const quorvane::test::AllocationCounter counter;
        // A non-silenced pass must report the change and make no allocation.
        EXPECT_TRUE (root.commitChanges (false));
        EXPECT_EQ (counter.allocations(), 0);
    }

    EXPECT_EQ (curve.getCommittedPoints().size(), numPoints);
    // x = 1/(n-1) is the second point, whose y is 1.
    EXPECT_FLOAT_EQ (evaluateUserCurve (curve.getCommittedView (false), 1.0f / (numPoints - 1)), 1.0f);
}
} // namespace tarvex::test
