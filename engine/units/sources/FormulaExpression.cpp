/*
 * Compiles a JavaScript-style arithmetic expression once into a postfix program, then evaluates
 * that program against three inputs (Mod.in1, Mod.in2, Mod.out) on a fixed-size value stack.
 * FormulaParser reads tokens on demand and descends the JavaScript precedence levels, emitting
 * each instruction as its operands complete. It bounds the text length, the stack height the
 * program reaches and the recursion depth. compile keeps either the program or a truncated error
 * text with line and column, and evaluate answers an empty program with false. Values carry a
 * boolean flag so that strict equality can tell true from 1.
 */
#include "FormulaExpression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace tarvex
{
// operandsOf derives arity from position: ops up to out take no operands, up to sign one, up to
// hypot two and the rest three. A new op must therefore sit inside the group of its arity.
enum class FormulaExpression::Op : std::uint8_t
{
    constant, boolean, in1, in2, out,
    // one operand
    toNumber, negate, logicalNot,
    abs, sin, cos, tan, asin, acos, atan, sinh, cosh, tanh, asinh, acosh, atanh, sqrt, cbrt, sqr,
    exp, log, log2, log10, toDegrees, toRadians, floor, ceil, round, trunc, sign,
    // two operands
    add, subtract, multiply, divide, remainder, power,
    less, greater, lessOrEqual, greaterOrEqual, equal, notEqual, strictEqual, strictNotEqual,
    logicalAnd, logicalOr, min, max, atan2, hypot,
    // three operands
    select, range
};

namespace
{
using Op = FormulaExpression::Op;

// Maps a Math member name to its op and its argument count.
struct NamedOp
{
    const char* name;
    Op op;
    int arguments; // -1: any number (min, max)
};

// mathMember searches this table after mathConstants; a name found here must be followed by a
// parenthesised argument list.
constexpr NamedOp mathFunctions[] {
    { "abs", Op::abs, 1 },     { "sin", Op::sin, 1 },     { "cos", Op::cos, 1 },     { "tan", Op::tan, 1 },
    { "asin", Op::asin, 1 },   { "acos", Op::acos, 1 },   { "atan", Op::atan, 1 },   { "sinh", Op::sinh, 1 },
    { "cosh", Op::cosh, 1 },   { "tanh", Op::tanh, 1 },   { "sqrt", Op::sqrt, 1 },   { "cbrt", Op::cbrt, 1 },
    { "exp", Op::exp, 1 },     { "log", Op::log, 1 },     { "log2", Op::log2, 1 },   { "log10", Op::log10, 1 },
    { "floor", Op::floor, 1 }, { "ceil", Op::ceil, 1 },   { "round", Op::round, 1 }, { "trunc", Op::trunc, 1 },
    { "sign", Op::sign, 1 },   { "pow", Op::power, 2 },   { "atan2", Op::atan2, 2 }, { "hypot", Op::hypot, 2 },
    { "min", Op::min, -1 },    { "max", Op::max, -1 },
    // The framework script engine's own additions to JavaScript's Math.
    { "asinh", Op::asinh, 1 }, { "acosh", Op::acosh, 1 }, { "atanh", Op::atanh, 1 }, { "sqr", Op::sqr, 1 },
    { "toDegrees", Op::toDegrees, 1 }, { "toRadians", Op::toRadians, 1 }, { "range", Op::range, 3 },
};

struct NamedConstant
{
    const char* name;
    double value;
};

// Math properties that compile to a plain constant, with no call.
constexpr NamedConstant mathConstants[] {
    { "PI", 3.141592653589793 },       { "E", 2.718281828459045 },       { "LN2", 0.6931471805599453 },
    { "LN10", 2.302585092994046 },     { "LOG2E", 1.4426950408889634 },  { "LOG10E", 0.4342944819032518 },
    { "SQRT2", 1.4142135623730951 },   { "SQRT1_2", 0.7071067811865476 },
};

// Example: negate lies after out and before sign, so it pops one value and pushes one.
int operandsOf (Op op) noexcept
{
    if (op <= Op::out)
        return 0;
    if (op <= Op::sign)
        return 1;
    if (op <= Op::hypot)
        return 2;
    return 3;
}

// JavaScript truthiness for numbers: 0 and NaN are false, and every other value, infinities
// included, is true. Booleans are stored as 1 and 0, so the same rule covers them.
bool truthy (const FormulaExpression::Value& v) noexcept
{
    return v.number != 0.0 && ! std::isnan (v.number);
}

// The flag is what separates true from 1 under === and !==. Every arithmetic result clears it.
FormulaExpression::Value number (double x) noexcept { return { x, false }; }
FormulaExpression::Value boolean (bool b) noexcept { return { b ? 1.0 : 0.0, true }; }

// Rounds halves upward as Math.round does: -2.5 gives -2, where std::round would give -3.
double jsRound (double x) noexcept { return std::floor (x + 0.5); }

// Math.range (x, lower, upper) as the framework defines it: its jlimit, which with lower above
// upper gives lower for x below lower, else upper for x above upper, and passes NaN through.
double jsRange (double x, double lower, double upper) noexcept
{
    return x < lower ? lower : (upper < x ? upper : x);
}

// NaN and both zeros come back unchanged, so a negative zero keeps its sign.
double jsSign (double x) noexcept
{
    if (std::isnan (x) || x == 0.0)
        return x;
    return x > 0.0 ? 1.0 : -1.0;
}

// std::min alone depends on argument order with NaN: std::min(NaN, 1) yields NaN but std::min(1,
// NaN) yields 1. Here either order gives NaN.
double jsMin (double a, double b) noexcept
{
    if (std::isnan (a) || std::isnan (b))
        return std::numeric_limits<double>::quiet_NaN();
    return std::min (a, b);
}

// Follows the same NaN rule as jsMin.
double jsMax (double a, double b) noexcept
{
    if (std::isnan (a) || std::isnan (b))
        return std::numeric_limits<double>::quiet_NaN();
    return std::max (a, b);
}
} // namespace

//==============================================================================
// Recursive descent over the JavaScript precedence levels, emitting postfix code.
class FormulaParser
{
public:
    // The source is copied into a std::string, so the tokenizer can index it and hand strtod a C
    // string.
    explicit FormulaParser (const juce::String& source) : text (source.toStdString()) {}

    // Returns false with error set on any failure. target is written only when the whole text has
    // parsed.
    bool parse (FormulaExpression& target)
    {
        // The length is checked before any tokenizing, so an oversized text costs no parsing.
        if ((int) text.size() > FormulaExpression::maxLength)
            return fail ("Expression is too long");

        // Reads the first token; every rule expects the current token to be read already.
        next();
        if (! conditional())
            return false;

        // Trailing semicolons are accepted and ignored, so "x;" compiles like "x".
        while (isPunctuation (";"))
            next();

        if (token != Token::end)
            return fail ("Unexpected " + describe());

        target.program = std::move (code);
        return true;
    }

    // Holds the first failure's message with its position.
    std::string error;

private:
    enum class Token { end, number, name, punctuation };

    // Tokens ---------------------------------------------------------------------
    void skipSpaceAndComments()
    {
        // Repeats until neither whitespace nor a comment starts at the position, so any run of
        // spaces, line comments and block comments is skipped in one call.
        for (;;)
        {
            while (at < text.size() && std::isspace ((unsigned char) text[at]))
                ++at;

            // A line comment stops before its newline, which the next round skips as whitespace.
            if (text.compare (at, 2, "//") == 0)
            {
                while (at < text.size() && text[at] != '\n')
                    ++at;
            }
            else if (text.compare (at, 2, "/*") == 0)
            {
                const auto close = text.find ("*/", at + 2);
                // An unclosed block comment swallows the rest of the text, which then reads as the
                // end.
                at = close == std::string::npos ? text.size() : close + 2;
            }
            else
            {
                return;
            }
        }
    }

    // Reads one token starting at at and records its start for error positions. A number's value
    // goes to value, and a name's or punctuation's text goes to word.
    void next()
    {
        skipSpaceAndComments();
        start = at;
        word.clear();

        if (at >= text.size())
        {
            token = Token::end;
            return;
        }

        const char c = text[at];

        // A number starts with a digit, or with a point followed by a digit, so ".5" is a number
        // but a lone "." is punctuation. strtod then takes as much as it can, including exponents
        // and hexadecimal such as "0x10".
        if (std::isdigit ((unsigned char) c) || (c == '.' && at + 1 < text.size() && std::isdigit ((unsigned char) text[at + 1])))
        {
            const char* begin = text.c_str() + at;
            char* end = nullptr;
            value = std::strtod (begin, &end);
            at += (size_t) (end - begin);
            token = Token::number;
            return;
        }

        if (std::isalpha ((unsigned char) c) || c == '_' || c == '$')
        {
            while (at < text.size() && (std::isalnum ((unsigned char) text[at]) || text[at] == '_' || text[at] == '$'))
                word += text[at++];
            token = Token::name;
            return;
        }

        // Longer operators come first, so "===" is not read as "==" plus "=", nor "**" as two "*".
        static constexpr const char* punctuation[] { "===", "!==", "**", "==", "!=", "<=", ">=", "&&", "||",
                                                     "(", ")", ",", "?", ":", "+", "-", "*", "/", "%", "!",
                                                     "<", ">", ";", "." };
        for (const char* p : punctuation)
        {
            if (text.compare (at, std::strlen (p), p) == 0)
            {
                word = p;
                at += word.size();
                token = Token::punctuation;
                return;
            }
        }

        // Any other character becomes a one-character token that no rule accepts, so it surfaces
        // as an "Unexpected" error that names it.
        word = std::string (1, c);
        token = Token::punctuation;
        ++at;
    }

    bool isPunctuation (const char* p) const { return token == Token::punctuation && word == p; }

    std::string describe() const
    {
        switch (token)
        {
            case Token::end: return "end of expression";
            case Token::number: return "number";
            default: return "'" + word + "'";
        }
    }

    // Consumes the token only when it matches.
    bool expect (const char* p)
    {
        if (! isPunctuation (p))
            return fail (std::string ("Expected '") + p + "' but found " + describe());
        next();
        return true;
    }

    // Only the first message is kept; the false returns that follow it leave error as it is.
    bool fail (const std::string& message)
    {
        if (error.empty())
        {
            int line = 1, column = 1;
            for (size_t i = 0; i < std::min (start, text.size()); ++i)
            {
                if (text[i] == '\n') { ++line; column = 1; }
                else ++column;
            }
            error = "Line " + std::to_string (line) + ", column " + std::to_string (column) + ": " + message;
        }
        return false;
    }

    // Code -----------------------------------------------------------------------
    bool emit (Op op, double constant = 0.0)
    {
        // depth is the stack height after this instruction: constants and inputs add one, unary
        // ops leave it, binary ops remove one, and select and range remove two. "1+2*3" emits 1 2
        // 3 * + with heights 1, 2, 3, 2, 1, so it needs three slots.
        depth += 1 - operandsOf (op);
        if (depth > FormulaExpression::maxStackDepth)
            return fail ("Expression is too complex");
        code.push_back ({ op, constant });
        return true;
    }

    // Levels ---------------------------------------------------------------------
    // The parser recurses once per level of parentheses and once per operator that nests without
    // them (prefix operators, the right side of "**", the branches of "?:"); both are bounded, so
    // a hostile text cannot exhaust the compiling thread's stack.
    struct Nesting
    {
        // Raises the guarded counter and lowers it again when the rule returns, whether the rule
        // succeeded or failed.
        explicit Nesting (int& d) : level (++d) {}
        ~Nesting() { --level; }
        int& level;
    };

    // The limit on prefix operators, right sides of "**" and branches of "?:" nested without
    // parentheses.
    static constexpr int maxChain = 256;

    // An expression inside parentheses (a group's, or one argument of a call's).
    bool inParentheses()
    {
        // Parenthesis depth is counted apart from the chain, against
        // FormulaExpression::maxNesting.
        const Nesting guard (parentheses);
        if (parentheses > FormulaExpression::maxNesting)
            return fail ("Expression is nested too deeply");
        return conditional();
    }

    bool chained (bool (FormulaParser::*level)())
    {
        const Nesting guard (chain);
        if (chain > maxChain)
            return fail ("Expression is nested too deeply");
        return (this->*level)();
    }

    // cond ? a : b emits cond, a, b, then select, and evaluate computes both branches before
    // select picks one. The else branch recurses into conditional, so a ? b : c ? d : e groups as
    // a ? b : (c ? d : e).
    bool conditional()
    {
        if (! logicalOr())
            return false;

        if (! isPunctuation ("?"))
            return true;

        next();
        if (! chained (&FormulaParser::conditional) || ! expect (":") || ! chained (&FormulaParser::conditional))
            return false;
        return emit (Op::select);
    }

    template <typename Operand>
    bool binaryLevel (Operand operand, std::initializer_list<std::pair<const char*, Op>> operators)
    {
        // Left-associative: "8 - 2 - 1" emits 8 2 - 1 - and gives 5.
        if (! (this->*operand)())
            return false;

        for (;;)
        {
            const auto match = std::find_if (operators.begin(), operators.end(), [this] (const auto& o) { return isPunctuation (o.first); });
            if (match == operators.end())
                return true;

            next();
            if (! (this->*operand)() || ! emit (match->second))
                return false;
        }
    }

    // Both sides are always computed. At run time the result is the deciding operand itself, so "0
    // || 5" gives 5, as in JavaScript.
    bool logicalOr() { return binaryLevel (&FormulaParser::logicalAnd, { { "||", Op::logicalOr } }); }
    bool logicalAnd() { return binaryLevel (&FormulaParser::equality, { { "&&", Op::logicalAnd } }); }

    // The tokenizer already delivers "===" whole, and matching compares whole words, so the order
    // of this list decides nothing.
    bool equality()
    {
        return binaryLevel (&FormulaParser::relational, { { "===", Op::strictEqual }, { "!==", Op::strictNotEqual },
                                                          { "==", Op::equal }, { "!=", Op::notEqual } });
    }

    bool relational()
    {
        return binaryLevel (&FormulaParser::additive, { { "<=", Op::lessOrEqual }, { ">=", Op::greaterOrEqual },
                                                        { "<", Op::less }, { ">", Op::greater } });
    }

    bool additive() { return binaryLevel (&FormulaParser::multiplicative, { { "+", Op::add }, { "-", Op::subtract } }); }

    bool multiplicative()
    {
        return binaryLevel (&FormulaParser::unary, { { "*", Op::multiply }, { "/", Op::divide }, { "%", Op::remainder } });
    }

    // Prefix operators nest through chained, so "- - x" and "!!x" count against maxChain. "+"
    // emits toNumber, which turns true into the number 1.
    bool unary()
    {
        for (const auto& [p, op] : { std::pair { "-", Op::negate }, std::pair { "+", Op::toNumber }, std::pair { "!", Op::logicalNot } })
        {
            if (isPunctuation (p))
            {
                next();
                return chained (&FormulaParser::unary) && emit (op);
            }
        }

        return exponent();
    }

    // "**" binds tighter than the unary operators on its left and groups to the right.
    bool exponent()
    {
        // The left operand is only a primary, so "-2 ** 2" parses as -(2 ** 2) = -4. The right
        // side goes back through unary, so "2 ** 3 ** 2" is 2 ** 9 = 512.
        if (! primary())
            return false;

        if (! isPunctuation ("**"))
            return true;

        next();
        return chained (&FormulaParser::unary) && emit (Op::power);
    }

    // Accepts literals, groups, the words true, false, Infinity and NaN, and the Mod and Math
    // objects; any other name fails with its spelling.
    bool primary()
    {
        if (token == Token::number)
        {
            const double v = value;
            next();
            return emit (Op::constant, v);
        }

        if (isPunctuation ("("))
        {
            next();
            // A group adds no instruction of its own; the parentheses only shape the order of
            // emission.
            return inParentheses() && expect (")");
        }

        if (token != Token::name)
            return fail ("Unexpected " + describe());

        const std::string name = word;
        next();

        // true and false compile to boolean, so they stay distinct from 1 and 0 under === and !==.
        if (name == "true" || name == "false")
            return emit (Op::boolean, name == "true" ? 1.0 : 0.0);
        if (name == "Infinity")
            return emit (Op::constant, std::numeric_limits<double>::infinity());
        if (name == "NaN")
            return emit (Op::constant, std::numeric_limits<double>::quiet_NaN());
        if (name == "Mod")
            return member (name) && modProperty();
        if (name == "Math")
            return member (name) && mathMember();

        return fail ("Unknown name '" + name + "'");
    }

    // Requires ".name" after the object and leaves that name in property; anything else fails with
    // the same message.
    bool member (const std::string& object)
    {
        if (! isPunctuation ("."))
            return fail ("Expected a property of " + object);
        next();
        if (token != Token::name)
            return fail ("Expected a property of " + object);
        property = word;
        next();
        return true;
    }

    bool modProperty()
    {
        if (property == "in1") return emit (Op::in1);
        if (property == "in2") return emit (Op::in2);
        if (property == "out") return emit (Op::out);
        return fail ("Mod has no property '" + property + "'");
    }

    bool mathMember()
    {
        for (const auto& c : mathConstants)
            if (property == c.name)
                return emit (Op::constant, c.value);

        const auto* function = std::find_if (std::begin (mathFunctions), std::end (mathFunctions),
                                             [this] (const NamedOp& f) { return property == f.name; });
        if (function == std::end (mathFunctions))
            return fail ("Math has no member '" + property + "'");

        // Messages below use f.name rather than property, because parsing the arguments can reach
        // member again and overwrite property.
        const auto f = *function;
        if (! expect ("("))
            return false;

        // Each argument is a full expression with its own parenthesis depth, so a conditional
        // inside Math.max(a, b ? c : d) parses.
        int count = 0;
        if (! isPunctuation (")"))
        {
            for (;;)
            {
                if (! inParentheses())
                    return false;

                // min and max fold their arguments pairwise; a single one is taken as a number.
                if (f.arguments < 0 && count > 0 && ! emit (f.op))
                    return false;

                ++count;
                if (! isPunctuation (","))
                    break;
                next();
            }
        }

        if (! expect (")"))
            return false;

        // Math.min() gives Infinity and Math.max() gives -Infinity, as in JavaScript. A single
        // argument becomes toNumber, so Math.max(true) is the number 1. Two or more arguments were
        // already folded: Math.min(a, b, c) emits a b min c min.
        if (f.arguments < 0)
        {
            if (count == 0)
                return emit (Op::constant, f.op == Op::min ? std::numeric_limits<double>::infinity()
                                                           : -std::numeric_limits<double>::infinity());
            return count > 1 || emit (Op::toNumber);
        }

        // Fixed-arity calls are counted after all their arguments have parsed, so "Math.pow(2)"
        // fails with "Math.pow takes 2 arguments".
        if (count != f.arguments)
            return fail ("Math." + std::string (f.name) + " takes " + std::to_string (f.arguments) + " argument"
                         + (f.arguments == 1 ? "" : "s"));

        return emit (f.op);
    }

    const std::string text;
    // at is the read position, and start is the current token's first character, which fail uses.
    size_t at = 0, start = 0;
    Token token = Token::end;
    std::string word, property;
    double value = 0.0;
    // depth is the stack height so far; parentheses and chain are the two counters that Nesting
    // guards.
    int depth = 0, parentheses = 0, chain = 0;
    std::vector<FormulaExpression::Instruction> code;
};

//==============================================================================
FormulaExpression FormulaExpression::compile (const juce::String& text)
{
    // A default expression starts with an empty program, so a failed parse returns one that
    // evaluates to false.
    FormulaExpression expression;
    FormulaParser parser (text);

    if (! parser.parse (expression))
    {
        expression.program.clear();
        // The message is cut to at most maxErrorLength bytes and terminated with a zero after
        // them.
        const auto length = std::min (parser.error.size(), (size_t) maxErrorLength);
        std::memcpy (expression.error.data(), parser.error.data(), length);
        expression.error[length] = 0;
    }

    return expression;
}

// Runs the program once, and each instruction's first operand slot receives its result.
FormulaExpression::Value FormulaExpression::evaluate (const Inputs& inputs) const noexcept
{
    if (program.empty())
        return boolean (false);

    // The compiler kept the depth within the stack, and every program leaves one value.
    std::array<Value, maxStackDepth> stack;
    int top = -1;

    for (const auto& instruction : program)
    {
        const Op op = instruction.op;
        const int operands = operandsOf (op);
        // Moves top to the result slot: a push raises it by one, a unary op keeps it, a binary op
        // lowers it by one and a ternary op by two. For "Mod.in1 * 2", in1 lands at 0 and the
        // constant at 1, then multiply returns top to 0 with a from slot 0 and b from slot 1.
        top -= operands - 1;
        Value& r = stack[(size_t) top];
        // a and b are read before the switch; ops that need the whole Value, flag included, read
        // their slots directly.
        const double a = r.number;
        const double b = operands >= 2 ? stack[(size_t) top + 1].number : 0.0;

        switch (op)
        {
            case Op::constant: r = number (instruction.constant); break;
            case Op::boolean: r = boolean (instruction.constant != 0.0); break;
            case Op::in1: r = number (inputs.in1); break;
            case Op::in2: r = number (inputs.in2); break;
            case Op::out: r = number (inputs.out); break;

            case Op::toNumber: r = number (a); break;
            case Op::negate: r = number (-a); break;
            // Negates truthiness, so !NaN and !0 are both true.
            case Op::logicalNot: r = boolean (! truthy (r)); break;
            case Op::abs: r = number (std::abs (a)); break;
            case Op::sin: r = number (std::sin (a)); break;
            case Op::cos: r = number (std::cos (a)); break;
            case Op::tan: r = number (std::tan (a)); break;
            case Op::asin: r = number (std::asin (a)); break;
            case Op::acos: r = number (std::acos (a)); break;
            case Op::atan: r = number (std::atan (a)); break;
            case Op::sinh: r = number (std::sinh (a)); break;
            case Op::cosh: r = number (std::cosh (a)); break;
            case Op::tanh: r = number (std::tanh (a)); break;
            case Op::asinh: r = number (std::asinh (a)); break;
            case Op::acosh: r = number (std::acosh (a)); break;
            case Op::atanh: r = number (std::atanh (a)); break;
            case Op::sqrt: r = number (std::sqrt (a)); break;
            case Op::cbrt: r = number (std::cbrt (a)); break;
            case Op::sqr: r = number (juce::square (a)); break;
            case Op::exp: r = number (std::exp (a)); break;
            case Op::log: r = number (std::log (a)); break;
            case Op::log2: r = number (std::log2 (a)); break;
            case Op::log10: r = number (std::log10 (a)); break;
            case Op::toDegrees: r = number (juce::radiansToDegrees (a)); break;
            case Op::toRadians: r = number (juce::degreesToRadians (a)); break;
            case Op::floor: r = number (std::floor (a)); break;
            case Op::ceil: r = number (std::ceil (a)); break;
            case Op::round: r = number (jsRound (a)); break;
            case Op::trunc: r = number (std::trunc (a)); break;
            case Op::sign: r = number (jsSign (a)); break;

            case Op::add: r = number (a + b); break;
            case Op::subtract: r = number (a - b); break;
            case Op::multiply: r = number (a * b); break;
            case Op::divide: r = number (a / b); break;
            // fmod keeps the dividend's sign, as JavaScript's % does: -7 % 3 is -1.
            case Op::remainder: r = number (std::fmod (a, b)); break;
            case Op::power: r = number (std::pow (a, b)); break;
            case Op::less: r = boolean (a < b); break;
            case Op::greater: r = boolean (a > b); break;
            case Op::lessOrEqual: r = boolean (a <= b); break;
            case Op::greaterOrEqual: r = boolean (a >= b); break;
            // Loose equality ignores the flag, so true == 1 is true.
            case Op::equal: r = boolean (a == b); break;
            case Op::notEqual: r = boolean (a != b); break;
            // Strict equality also needs both flags to match: true === 1 is false and true ===
            // true is true.
            case Op::strictEqual: r = boolean (r.isBoolean == stack[(size_t) top + 1].isBoolean && a == b); break;
            case Op::strictNotEqual: r = boolean (! (r.isBoolean == stack[(size_t) top + 1].isBoolean && a == b)); break;
            // As in JavaScript, && and || yield one operand whole, flag included, rather than a
            // fresh boolean, so "2 && 3" gives 3.
            case Op::logicalAnd: if (truthy (r)) r = stack[(size_t) top + 1]; break;
            case Op::logicalOr: if (! truthy (r)) r = stack[(size_t) top + 1]; break;
            case Op::min: r = number (jsMin (a, b)); break;
            case Op::max: r = number (jsMax (a, b)); break;
            case Op::atan2: r = number (std::atan2 (a, b)); break;
            case Op::hypot: r = number (std::hypot (a, b)); break;

            // Both branches are already on the stack; the chosen one is copied along with its
            // flag.
            case Op::select: r = truthy (r) ? stack[(size_t) top + 1] : stack[(size_t) top + 2]; break;
            case Op::range: r = number (jsRange (a, b, stack[(size_t) top + 2].number)); break;
        }
    }

    // The program leaves its single result in the bottom slot.
    return stack[0];
}
} // namespace tarvex
