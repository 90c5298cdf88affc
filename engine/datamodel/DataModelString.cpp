#include "DataModelString.h"

#include "RetireList.h"

namespace tarvex
{
DataModelString::DataModelString (const juce::Identifier& tag, const juce::String& defaultValue)
    : DataModelString (tag, "string", defaultValue)
{
}

DataModelString::DataModelString (const juce::Identifier& tag, const juce::String& type, const juce::String& defaultValue)
    : DataModelValueBase (tag, type, defaultValue), committedValue (defaultValue)
{
    initialiseElement();
}

void DataModelString::setValue (const juce::String& newValue)
{
    setValueVar (newValue);
}

void DataModelString::update()
{
    auto text = getValueVar().toString(); // shares the element's text, allocates nothing

    if (text == committedValue)
        return;

    // The old text may be its last holder: the value pass must not free it.
    if (auto* retireList = getRetireList())
    {
        if (! retireList->reserve (1))
        {
            deferCommit();
            return;
        }

        retireList->retire (std::move (committedValue));
    }

    committedValue = std::move (text);
}

bool DataModelString::valueEquals (const juce::String& text) const
{
    return getValueVar().toString() == text;
}
} // namespace tarvex
