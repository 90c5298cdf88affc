/*
 * Compiles formula texts and checks that they evaluate as JavaScript would, including whether a
 * result is flagged boolean. It also checks the error text and location given for texts that are
 * rejected. The framework's extra Math functions are compared against juce::JavascriptEngine over
 * several input sets. A nesting limit of maxNesting levels is enforced, and very deep or very long
 * texts are rejected rather than run. Inputs map to Mod.in1, Mod.in2 and Mod.out in that order.
 */
#include "units/sources/FormulaExpression.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
// Compiles and evaluates in one step, with Mod.in1 0.25, Mod.in2 0.75 and Mod.out 0.5 unless
// others are given. A failed compile is reported with its error, and evaluation still runs.
FormulaExpression::Value run (const char* text, FormulaExpression::Inputs inputs = { 0.25, 0.75, 0.5 })
{
    const auto expression = FormulaExpression::compile (text);
    EXPECT_TRUE (expression.isValid()) << text << ": " << expression.getError();
    return expression.evaluate (inputs);
}
} // namespace

TEST (FormulaExpression, EvaluatesLikeJavaScript)
{
    // Each case gives the expected number and whether the result should carry the boolean flag.
    struct Case
    {
        const char* text;
        double number;
        bool isBoolean;
    };

    // JavaScript rules traced. `**` binds right: 2 ** 9 is 512, plus (-2) ** 2 = 4, gives 516. `%`
    // keeps the dividend's sign: 1 + -1 = 0. `||` and `&&` return an operand, so 0 || 0.75 gives
    // 0.75 and is not boolean. `==` converts true to 1, while `===` does not. Math.min() with no
    // arguments is Infinity. Math.round sends halves upward: -2 + 3 = 1. Semicolons and comments
    // are skipped.
    const Case cases[] {
        { "Mod.in1 - Mod.in2", -0.5, false },
        { "Mod.out", 0.5, false },
        { "1 + 2 * 3 - 4 / 8", 6.5, false },
        { "(1 + 2) * 3", 9.0, false },
        { "(-2) ** 2 + 2 ** 3 ** 2", 516.0, false },
        { "7 % 3 + -7 % 3", 0.0, false },
        { "Mod.in1 < Mod.in2", 1.0, true },
        { "!(Mod.in1 < Mod.in2)", 0.0, true },
        { "Mod.in1 > 0.5 ? 1 : 0.25", 0.25, false },
        { "0 || Mod.in2", 0.75, false },
        { "Mod.in1 && 3", 3.0, false },
        { "true + true", 2.0, false },
        { "true == 1", 1.0, true },
        { "true === 1", 0.0, true },
        { "Math.max (Mod.in1, Mod.in2, 0.5)", 0.75, false },
        { "Math.min()", INFINITY, false },
        { "Math.round (-2.5) + Math.round (2.5)", 1.0, false },
        { "Math.sin (Math.PI / 2) + Math.pow (2, 10) + Math.abs (-1)", 1026.0, false },
        { "Math.sign (-3) * Math.sqrt (16)", -4.0, false },
        { "Math.atan2 (1, 1) * 4", 3.141592653589793, false },
        { "  1.5e1 ; ;", 15.0, false },
        { "/* note */ .5 // half", 0.5, false },
    };

    for (const auto& c : cases)
    {
        const auto v = run (c.text);
        EXPECT_EQ (v.isBoolean, c.isBoolean) << c.text;
        // Infinity is compared exactly, because EXPECT_NEAR would take inf minus inf, which is
        // NaN, and fail.
        if (std::isinf (c.number))
            EXPECT_EQ (v.number, c.number) << c.text;
        else
            EXPECT_NEAR (v.number, c.number, 1e-9) << c.text;
    }

    // NaN never equals itself, so it is checked with isnan. Math.max passes NaN through, as
    // JavaScript does.
    EXPECT_TRUE (std::isnan (run ("0 / 0").number));
    EXPECT_TRUE (std::isnan (run ("Math.max (NaN, 1)").number));
}

TEST (FormulaExpression, RejectsWhatItCannotRun)
{
    struct Case
    {
        const char* text;
        const char* error;
    };

    const Case cases[] {
        { "", "Line 1, column 1: Unexpected end of expression" },
        { "Mod.in1 +", "Line 1, column 10: Unexpected end of expression" },
        { "Mod.in3", "Mod has no property 'in3'" },
        { "x = 1", "Unknown name 'x'" },
        { "while (true) {}", "Unknown name 'while'" },
        { "Math.random()", "Math has no member 'random'" },
        { "Math.randInt (1, 5)", "Math has no member 'randInt'" },
        { "Math.range (1, 2)", "Math.range takes 3 arguments" },
        { "Math.pow (2)", "Math.pow takes 2 arguments" },
        { "(1", "Expected ')' but found end of expression" },
        { "1 2", "Unexpected number" },
        { "1 +\n  @", "Line 2, column 3: Unexpected '@'" },
    };

    for (const auto& c : cases)
    {
        const auto expression = FormulaExpression::compile (c.text);
        EXPECT_FALSE (expression.isValid()) << c.text;
        // The expected message is matched as a substring, so a location prefix may come before it.
        EXPECT_NE (std::string (expression.getError()).find (c.error), std::string::npos) << c.text << ": " << expression.getError();
        // An invalid expression still evaluates, and its result is flagged boolean.
        EXPECT_TRUE (expression.evaluate ({}).isBoolean);
    }
}

// The framework engine's own additions to Math (and JavaScript's inverse hyperbolic functions)
// give what its script engine gives, for inputs inside and outside each function's domain.
TEST (FormulaExpression, FrameworkMathFunctionsGiveWhatTheFrameworkEngineGives)
{
    // The texts reach each function's edges. Math.range gets bounds given high-first (1, 0) and a
    // NaN from sqrt(-1.25). Math.sqr squares values large enough to overflow. Math.acosh gets
    // arguments below 1, and Math.atanh gets exactly ±1.
    const char* const texts[] {
        "Math.range (Mod.in1 * 4, 0.5, 1.5)", "Math.range (-Mod.in2, -0.5, 0.5)", "Math.range (Mod.in1 + 2.5, 1, 0)",
        "Math.range (Mod.in2 - 0.5, 1, 0)",   "Math.range (Math.sqrt (-1 - Mod.in1), 0, 1)", "Math.range (3, 0, 2)",
        "Math.sqr (Mod.in1 - 3)",             "Math.sqr (-1e200 * (Mod.in2 + 1))",
        "Math.toDegrees (Mod.in1)",           "Math.toDegrees (-Math.PI * Mod.in2)",
        "Math.toRadians (Mod.in2 * 360)",     "Math.toRadians (-90 + Mod.in1)",
        "Math.asinh (Mod.in1 * 10 - 3)",      "Math.asinh (-1e300 * (Mod.in2 + 1))",
        "Math.acosh (1 + Mod.in2 * 20)",      "Math.acosh (Mod.in1 - 0.5)",
        "Math.atanh (Mod.in2 * 1.5 - 0.25)",  "Math.atanh (1 + Mod.in1 * 0)", "Math.atanh (-1 - Mod.in1 * 0)",
        "Math.range (Math.sqr (Mod.in1) + Math.asinh (Mod.in2), 0, 1) * Math.toDegrees (Math.toRadians (Mod.out))",
    };

    // The engine's Mod object is a DynamicObject whose in1, in2 and out are reset for each input
    // set before the texts are evaluated.
    juce::JavascriptEngine framework;
    juce::DynamicObject::Ptr mod (new juce::DynamicObject());
    framework.registerNativeObject ("Mod", mod.get());

    // The second and third sets move Mod.out to 90 and -1 and swap in1 and in2 between 0 and 1,
    // which pushes several texts outside their domains.
    for (const FormulaExpression::Inputs inputs : { FormulaExpression::Inputs { 0.25, 0.75, 0.5 },
                                                    FormulaExpression::Inputs { 0.0, 1.0, 90.0 },
                                                    FormulaExpression::Inputs { 1.0, 0.0, -1.0 } })
    {
        mod->setProperty ("in1", inputs.in1);
        mod->setProperty ("in2", inputs.in2);
        mod->setProperty ("out", inputs.out);

        for (const auto* text : texts)
        {
            juce::Result result = juce::Result::ok();
            const double expected = framework.evaluate (text, &result);
            ASSERT_TRUE (result.wasOk()) << text << ": " << result.getErrorMessage();

            const double ours = run (text, inputs).number;
            // Where the framework gives NaN, the formula must too. Otherwise the results must
            // agree within EXPECT_DOUBLE_EQ's four-ULP tolerance.
            if (std::isnan (expected))
                EXPECT_TRUE (std::isnan (ours)) << text << " at in1 " << inputs.in1 << ": " << ours;
            else
                EXPECT_DOUBLE_EQ (ours, expected) << text << " at in1 " << inputs.in1;
        }
    }
}

TEST (FormulaExpression, SixtyFourLevelsOfParenthesesAndNoMore)
{
    struct Shape
    {
        const char* open;
        const char* close;
        double value; // at 64 levels around Mod.in1 = 0.25
    };

    // Groups, calls, prefix operators before them, and operands waiting on every level.
    for (const auto& shape : { Shape { "(", ")", 0.25 }, Shape { "Math.max (0, ", ")", 0.25 }, Shape { "-(", ")", 0.25 },
                               Shape { "Math.range (", ", 0, 1)", 0.25 }, Shape { "1 + (", ")", 64.25 },
                               Shape { "1 * (0 + (", "))", 0.25 }, Shape { "Mod.in2 < 0 ? 0 : 1 - (", ")", 0.25 } })
    {
        const auto open = juce::String (shape.open);
        // Counts the '(' in one repeat of the opening text, such as two for "1 * (0 + (", so the
        // number of repeats needed is the number of levels divided by this.
        const int levelsPerRepeat = open.length() - open.removeCharacters ("(").length();
        const auto text = [&] (int levels)
        {
            // Worked values at 64 levels: "1 + (" runs 64 times, giving 64 + 0.25 = 64.25. "-("
            // negates 64 times, an even count, leaving 0.25. With Mod.in2 at 0, "1 - (" is applied
            // 64 times, which also returns 0.25.
            const int repeats = levels / levelsPerRepeat;
            return juce::String::repeatedString (open, repeats) + "Mod.in1" + juce::String::repeatedString (shape.close, repeats);
        };

        const auto deepest = FormulaExpression::compile (text (FormulaExpression::maxNesting));
        ASSERT_TRUE (deepest.isValid()) << shape.open << ": " << deepest.getError();
        EXPECT_DOUBLE_EQ (deepest.evaluate ({ 0.25, 0.0, 0.0 }).number, shape.value) << shape.open;

        // One more repeat passes the limit, and the text must fail with the nesting error.
        const auto deeper = FormulaExpression::compile (text (FormulaExpression::maxNesting + levelsPerRepeat));
        EXPECT_FALSE (deeper.isValid()) << shape.open;
        EXPECT_NE (std::string (deeper.getError()).find ("Expression is nested too deeply"), std::string::npos) << deeper.getError();
    }
}

TEST (FormulaExpression, DeepOrLongTextsAreRejectedNotOverflowed)
{
    // Both are far past the limit: 5000 bare groups, and 100 levels of "1 + (".
    const auto nested = FormulaExpression::compile (juce::String::repeatedString ("(", 5000) + "1" + juce::String::repeatedString (")", 5000));
    EXPECT_FALSE (nested.isValid());

    const auto wide = FormulaExpression::compile (juce::String::repeatedString ("1 + (", 100) + "1" + juce::String::repeatedString (")", 100));
    EXPECT_FALSE (wide.isValid());

    // A chain of 3000 additions is refused as well, though it has no parentheses.
    EXPECT_FALSE (FormulaExpression::compile (juce::String::repeatedString ("1+", 3000) + "1").isValid());

    // A long flat sum keeps its stack shallow and runs.
    const auto sum = FormulaExpression::compile (juce::String::repeatedString ("Mod.in1 + ", 400) + "0");
    ASSERT_TRUE (sum.isValid()) << sum.getError();
    // 400 times 0.25 gives 100.
    EXPECT_DOUBLE_EQ (sum.evaluate ({ 0.25, 0.0, 0.0 }).number, 100.0);

    // Sixty negations, an even count, compile within the limit and leave 1 unchanged.
    const auto negations = FormulaExpression::compile (juce::String::repeatedString ("-", 60) + "1");
    ASSERT_TRUE (negations.isValid()) << negations.getError();
    EXPECT_EQ (negations.evaluate ({}).number, 1.0);

    // Operators that nest without parentheses are bounded as well.
    for (const char* link : { "-", "!", "2**", "1?1:" })
        EXPECT_FALSE (FormulaExpression::compile (juce::String::repeatedString (link, 1000) + "1").isValid()) << link;
}
} // namespace tarvex::test
