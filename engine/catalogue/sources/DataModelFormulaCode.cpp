#include "DataModelFormulaCode.h"

#include "datamodel/DataModelIds.h"
#include "datamodel/RetireList.h"

namespace tarvex
{
DataModelFormulaCode::DataModelFormulaCode (const juce::Identifier& tag, const juce::String& defaultValue)
    : DataModelString (tag, defaultValue),
      liveProgram (new FormulaProgram (defaultValue)),
      committedProgram (liveProgram.get())
{
    committedProgram->incReferenceCount();
}

DataModelFormulaCode::~DataModelFormulaCode()
{
    committedProgram->decReferenceCount();
}

void DataModelFormulaCode::compileLiveText()
{
    const auto text = getValueVar().toString();

    if (text != liveProgram->text)
        liveProgram = new FormulaProgram (text);
}

void DataModelFormulaCode::valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& attribute)
{
    if (element == getTree() && attribute == DataModelIds::value)
        compileLiveText();

    DataModelString::valueTreePropertyChanged (element, attribute);
}

void DataModelFormulaCode::valueTreeRedirected (juce::ValueTree& element)
{
    compileLiveText(); // a loaded document's element, adopted with its text
    DataModelString::valueTreeRedirected (element);
}

void DataModelFormulaCode::update()
{
    // The live program is always the live text's, so this one test tells whether either changed.
    if (liveProgram.get() == committedProgram)
        return;

    if (auto* retireList = getRetireList())
    {
        // The old text and program may be their last holders: the value pass must not free them.
        if (! retireList->reserve (2))
        {
            deferCommit();
            return;
        }

        retireList->retire (std::move (committedValue));
        retireList->retire (committedProgram);
    }
    else
    {
        committedProgram->decReferenceCount();
    }

    committedValue = liveProgram->text; // shares the text, allocates nothing
    committedProgram = liveProgram.get();
    committedProgram->incReferenceCount();
}
} // namespace tarvex
