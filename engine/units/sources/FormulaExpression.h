#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tarvex
{
// A JavaScript-style arithmetic expression over the "Mod" object ("Mod.in1", "Mod.in2",
// "Mod.out") and the "Math" functions and constants of the framework's script engine (JavaScript's,
// with its range, sqr, toDegrees and toRadians; not random or randInt, whose results are not a
// function of the inputs), compiled into a straight-line stack program. The expression is outside input, so the language has no loops, calls of its own or
// assignments: a compiled program runs in a bounded number of steps, allocates nothing and keeps
// every stack access inside its fixed stack. Compile off the audio thread; evaluate anywhere.
//
// Values are numbers or booleans as in JavaScript: comparisons and "!" give booleans, arithmetic
// treats them as 0 and 1, "&&", "||" and "?:" pick one of their operands.
class FormulaExpression
{
public:
    static constexpr int maxLength = 4096; // characters of text
    static constexpr int maxNesting = 64;  // levels of parentheses, of groups and calls alike

    // Values waiting for their operator at once; room for 64 levels of parentheses with a few
    // pending operands on each.
    static constexpr int maxStackDepth = 256;
    static constexpr int maxErrorLength = 127;

    struct Value
    {
        double number = 0.0;
        bool isBoolean = false;
    };

    struct Inputs
    {
        double in1 = 0.0, in2 = 0.0, out = 0.0;
    };

    // Compiles a text; on failure the expression is empty and the error says why.
    static FormulaExpression compile (const juce::String& text);

    bool isValid() const noexcept { return ! program.empty(); }

    // "Line 1, column c: what", or empty when the text compiled.
    const char* getError() const noexcept { return error.data(); }

    // Runs the program (an invalid expression gives false, the boolean).
    Value evaluate (const Inputs& inputs) const noexcept;

    enum class Op : std::uint8_t;

    struct Instruction
    {
        Op op;
        double constant = 0.0;
    };

private:
    friend class FormulaParser;

    std::vector<Instruction> program;
    std::array<char, maxErrorLength + 1> error {};
};
} // namespace tarvex
