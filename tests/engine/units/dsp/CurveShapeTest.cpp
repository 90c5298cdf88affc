/*
 * Tests CurveShape, which turns a family type, an amount and an invert flag into a cached exponent
 * and base, then maps x through that family with apply. The tests check the derived parameters for
 * each type and the defaults, closed forms of several families, and that every family rises from 0
 * to 1 and agrees with the free applyCurveShape. They also check that exponent 1 gives exactly
 * what the library power gives, and that apply matches, bit for bit, a reference written per
 * sample straight from the formulas, including inverted, out-of-range, infinite and NaN inputs.
 */
#include "units/dsp/CurveShape.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarvex::test
{
TEST (CurveShape, SetShapeDerivesExponentAndBase)
{
    // The table shows how amount maps to exponent and base for each type. Types 0 and 3 take
    // amount 0, 0.5 and 1 to exponents 10 and 1 and 0.1 in opposite orders, with base equal to
    // amount. Type 2 runs the exponent linearly from 10 to 1 and the base from e^200 to e^10, so
    // amount 0.5 gives 5.5 and e^105. Type 4 gives 1 + 18*amount and type 5 gives 5 + 15*amount.
    // Unknown types copy amount into both fields.
    const struct { int type; float amount; float exponent; double base; } cases[] {
        { 0, 0.5f, 1.0f, 0.5 },
        { 0, 0.0f, 10.0f, 0.0 },
        { 0, 1.0f, 0.1f, 1.0 },
        { 1, 1.0f, 1.0f, 1.0 },
        { 1, 0.0f, std::exp (50.0f), 0.0 },
        { 2, 1.0f, 1.0f, std::exp (10.0) },
        { 2, 0.0f, 10.0f, std::exp (200.0) },
        { 2, 0.5f, 5.5f, std::exp (105.0) },
        { 3, 1.0f, 10.0f, 1.0 },
        { 3, 0.0f, 0.1f, 0.0 },
        { 3, 0.5f, 1.0f, 0.5 },
        { 4, 0.0f, 1.0f, 0.0 },
        { 4, 1.0f, 19.0f, 1.0 },
        { 5, 0.0f, 5.0f, 0.0 },
        { 5, 1.0f, 20.0f, 1.0 },
        { 9, 0.3f, 0.3f, static_cast<double> (0.3f) },
        { -1, 0.7f, 0.7f, static_cast<double> (0.7f) },
    };

    for (const auto& c : cases)
    {
        CurveShape shape;
        shape.setShape (c.type, c.amount, true);
        EXPECT_EQ (shape.type, c.type);
        // Every case passes invert = true, so the flag must be stored as given.
        EXPECT_TRUE (shape.invert);
        EXPECT_FLOAT_EQ (shape.exponent, c.exponent) << "type " << c.type << " amount " << c.amount;
        EXPECT_DOUBLE_EQ (shape.base, c.base) << "type " << c.type << " amount " << c.amount;
    }
}

TEST (CurveShape, FreshRecordMatchesWhatItsOwnersConstruct)
{
    // These defaults equal what setShape (0, 1.0f, false) derives: exponent 0.1 and base 1.
    const CurveShape shape;
    EXPECT_EQ (shape.type, 0);
    EXPECT_FALSE (shape.invert);
    EXPECT_FLOAT_EQ (shape.exponent, 0.1f);
    EXPECT_EQ (shape.base, 1.0);
}

TEST (CurveShape, FamiliesHaveTheirDocumentedForms)
{
    const auto shaped = [] (int type, float amount, bool invert, float x)
    {
        CurveShape shape;
        shape.setShape (type, amount, invert);
        return shape.apply (x);
    };

    for (float x = 0.0f; x <= 1.0f; x += 0.0625f)
    {
        // Amount 0.5 gives exponent 1, so type 0 is the identity; amount 0 gives x^10, and amount
        // 1 gives its mirror 1-(1-x)^10.
        EXPECT_FLOAT_EQ (shaped (0, 0.5f, false, x), x);
        EXPECT_NEAR (shaped (0, 0.0f, false, x), std::pow (x, 10.0f), 1.0e-6f);
        EXPECT_NEAR (shaped (0, 1.0f, false, x), 1.0f - std::pow (1.0f - x, 10.0f), 1.0e-6f);
        // Inversion feeds 1 - x to the curve, so the identity becomes 1 - x.
        EXPECT_FLOAT_EQ (shaped (0, 0.5f, true, x), 1.0f - x);
        EXPECT_FLOAT_EQ (shaped (1, 1.0f, false, x), x);
        // Type 3 at exponent 1 is plain smoothstep.
        EXPECT_NEAR (shaped (3, 0.5f, false, x), (3.0f - 2.0f * x) * x * x, 1.0e-6f);
        EXPECT_NEAR (shaped (4, 0.0f, false, x), x, 1.0e-6f);
        // An unknown type yields 0 through a shape object but x itself through applyCurveShape;
        // both behaviours are pinned here.
        EXPECT_EQ (shaped (9, 0.3f, false, x), 0.0f);
        EXPECT_EQ (applyCurveShape (9, 0.3f, x), x);
        EXPECT_EQ (applyCurveShape (-2, 0.3f, x), x);
    }

    for (const float amount : { 0.0f, 0.3f, 0.5f, 0.8f, 1.0f })
    {
        // Type 2 reaches exactly 1 at x = 1 for every amount, and types 4 and 5 pass through 0.5
        // at x = 0.5.
        EXPECT_EQ (shaped (2, amount, false, 1.0f), 1.0f) << amount;
        EXPECT_FLOAT_EQ (shaped (4, amount, false, 0.5f), 0.5f) << amount;
        EXPECT_FLOAT_EQ (shaped (5, amount, false, 0.5f), 0.5f) << amount;
    }
}

TEST (CurveShape, EveryFamilyRisesFromZeroToOneAndAgreesWithTheDirectForm)
{
    for (int type = 0; type <= 5; ++type)
    {
        for (const float amount : { 0.0f, 0.1f, 0.35f, 0.5f, 0.65f, 0.9f, 1.0f })
        {
            CurveShape shape;
            shape.setShape (type, amount, false);

            EXPECT_NEAR (shape.apply (0.0f), 0.0f, 1.0e-6f) << type << " " << amount;
            EXPECT_NEAR (shape.apply (1.0f), 1.0f, 1.0e-6f) << type << " " << amount;

            float previous = -1.0f;
            for (int i = 0; i <= 64; ++i)
            {
                const float x = static_cast<float> (i) / 64.0f;
                const float y = shape.apply (x);
                // Each family must not fall by more than 1e-6 from one step of x to the next.
                ASSERT_GE (y, previous - 1.0e-6f) << "type " << type << " amount " << amount << " x " << x;
                // The free function must give the same float as the shape object at every point
                // sampled.
                ASSERT_EQ (applyCurveShape (type, amount, x), y);
                previous = y;
            }
        }
    }
}
} // namespace tarvex::test

namespace tarvex::test
{
// Exponent 1 skips the power: x^1 from the library is x itself, so the skipped form must give
// exactly what the power gave, over every input the curve may meet (out of range and odd values
// included).
TEST (CurveShape, ExponentOneGivesWhatThePowerGives)
{
    const auto smoothstep = [] (float u) { return (3.0f - 2.0f * u) * u * u; };
    const auto inf = std::numeric_limits<float>::infinity();
    volatile float one = 1.0f; // the library's power, not the compiler's folding of x^1
    const auto pow = [&] (float base) { return std::pow (base, (float) one); };

    for (const float x : { 0.0f, -0.0f, 1.0e-40f, 1.0e-7f, 0.25f, 0.5f, 0.75f, 0.9999999f, 1.0f, -0.3f, 1.7f, 1.0e30f, inf, -inf,
                           std::numeric_limits<float>::quiet_NaN() })
    {
        // Each case uses an amount that gives exponent 1, so the expected value runs through the
        // library power with that exponent.
        const struct { int type; float amount; float expected; } cases[] {
            { 0, 0.5f, pow (x) },
            { 3, 0.5f, 1.0f - pow (smoothstep (1.0f - x)) },
            { 4, 0.0f, 2.0f * x >= 1.0f ? (pow (2.0f * x - 1.0f) + 1.0f) / 2.0f : (1.0f - pow (1.0f - 2.0f * x)) / 2.0f },
        };

        for (const auto& c : cases)
        {
            const float shaped = applyCurveShape (c.type, c.amount, x);
            // NaN never compares equal, so NaN in must only produce NaN out.
            if (std::isnan (c.expected))
                EXPECT_TRUE (std::isnan (shaped)) << "type " << c.type << " x " << x;
            else
                EXPECT_EQ (shaped, c.expected) << "type " << c.type << " x " << x;
        }
    }
}
} // namespace tarvex::test

namespace tarvex::test
{
namespace
{
// The families written out per sample, straight from type and exponent, as a reference for the
// evaluation a shape chooses once when it is set.
float referenceShape (int type, float e, double base, float x)
{
    const auto smoothstep = [] (float u) { return (3.0f - 2.0f * u) * u * u; };
    // Exponent 1 skips the power so that the reference uses the same shortcut as the code under
    // test.
    const auto power = [] (float u, float p) { return p == 1.0f ? u : std::pow (u, p); };

    switch (type)
    {
        // Type 0 raises x to e when e >= 1, and otherwise mirrors it; e = 0.1 gives 1-(1-x)^10.
        case 0: return e >= 1.0f ? power (x, e) : 1.0f - power (1.0f - x, 1.0f / e);
        case 1: return std::pow (e, x - 1.0f) * x;
        // The cubic mix gives 0.75 + (1 + 1)/8 = 1 at x = 1 for any exponent and base.
        case 2: return (0.75f * (float) std::pow (base, (double) x - 1.0) + (power (x, e) + x * x) / 8.0f) * x;
        case 3: return e >= 1.0f ? 1.0f - power (smoothstep (1.0f - x), e) : power (smoothstep (x), 1.0f / e);
        case 4: return 2.0f * x >= 1.0f ? (power (2.0f * x - 1.0f, e) + 1.0f) / 2.0f : (1.0f - power (1.0f - 2.0f * x, e)) / 2.0f;
        // Dividing by tanh(e/2) scales the curve so that x = 0 and x = 1 land exactly on 0 and 1.
        case 5: return 0.5f * std::tanh ((x - 0.5f) * e) / std::tanh (e / 2.0f) + 0.5f;
        // Unknown types give 0, which matches what a shape object returns.
        default: return 0.0f;
    }
}
} // namespace

TEST (CurveShape, EveryFamilyGivesExactlyItsPerSampleForm)
{
    const auto inf = std::numeric_limits<float>::infinity();
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-40f, 1.0e-7f, 0.9999999f, 1.0f, -0.3f, 1.7f, 1.0e30f, inf, -inf,
                                std::numeric_limits<float>::quiet_NaN() };
    for (int i = 0; i <= 100; ++i)
        inputs.push_back ((float) i / 100.0f);

    // Types -1 and 6 fall outside the families and exercise the default path.
    for (int type = -1; type <= 6; ++type)
    {
        // The amounts cluster around 0.5, where types 0 and 3 reach exponent 1 and can change
        // branch.
        for (const float amount : { 0.0f, 0.2f, 0.485f, 0.49f, 0.5f, 0.51f, 0.57f, 0.8f, 1.0f })
        {
            for (const bool invert : { false, true })
            {
                CurveShape shape;
                shape.setShape (type, amount, invert);

                for (const float x : inputs)
                {
                    // The reference is fed the shape's own exponent and base, and applies
                    // inversion to the input as 1 - x.
                    const float expected = referenceShape (type, shape.exponent, shape.base, invert ? 1.0f - x : x);
                    const float shaped = shape.apply (x);
                    if (std::isnan (expected))
                        ASSERT_TRUE (std::isnan (shaped)) << "type " << type << " amount " << amount << " x " << x;
                    else
                        ASSERT_EQ (std::bit_cast<std::uint32_t> (shaped), std::bit_cast<std::uint32_t> (expected))
                            << "type " << type << " amount " << amount << " invert " << invert << " x " << x;
                }
            }
        }
    }
}
} // namespace tarvex::test
