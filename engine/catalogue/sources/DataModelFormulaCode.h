#pragma once

#include "datamodel/DataModelString.h"
#include "units/sources/FormulaProgram.h"

namespace tarvex
{
// A Formula's expression ("scode"): a plain text value whose committed form also holds the text's
// compiled program. The text is compiled whenever the value changes, on the thread that changes it
// (in a document, under its write lock), so an edit asks for no graph build: the value pass commits
// the text and its program together at the start of a block, allocating and freeing nothing; the
// program it lets go of is freed on the message thread.
class DataModelFormulaCode final : public DataModelString
{
public:
    DataModelFormulaCode (const juce::Identifier& tag, const juce::String& defaultValue);
    ~DataModelFormulaCode() override;

    void update() override;

    void valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& attribute) override;
    void valueTreeRedirected (juce::ValueTree& element) override;

    // The program of committedValue, for the runtime units (audio thread, like the text).
    FormulaProgram& getCommittedProgram() const noexcept { return *committedProgram; }

private:
    void compileLiveText();

    // The live text's program; written only by the document's writer, read by the value pass.
    FormulaProgram::Ptr liveProgram;

    // Holds one reference of its own; changed only by the value pass.
    FormulaProgram* committedProgram;
};
} // namespace tarvex
