#pragma once

#include "FormulaExpression.h"

namespace tarvex
{
// A Formula source's compiled expression with the text it was compiled from, shared by the
// source's runtime units. Made and finally released off the audio thread; never changed.
class FormulaProgram final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FormulaProgram>;

    explicit FormulaProgram (const juce::String& sourceText)
        : text (sourceText), expression (FormulaExpression::compile (sourceText))
    {
    }

    const juce::String text;
    const FormulaExpression expression;
};
} // namespace tarvex
