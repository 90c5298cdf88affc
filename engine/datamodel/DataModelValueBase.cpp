/*
 * Gives typed values their element and its listening: initialiseElement builds the element and
 * then listens to it, the destructor stops listening, and a changed value or a replaced element
 * reaches change listeners.
 */
#include "DataModelValueBase.h"

#include "DataModelIds.h"

namespace tarvex
{
DataModelValueBase::DataModelValueBase (const juce::Identifier& tag, const juce::String& type, const juce::var& initialValue)
    : DataModelBase (tag, type, initialValue)
{
}

DataModelValueBase::~DataModelValueBase()
{
    getTree().removeListener (this);
}

void DataModelValueBase::initialiseElement()
{
    createValueTree();
    getTree().addListener (this);
}

void DataModelValueBase::restoreFromTree (const juce::ValueTree& source)
{
    if (! hasMatchingType (source))
        return;

    // A source without a value resets to the initial value rather than keeping the current one.
    if (const auto* value = source.getPropertyPointer (DataModelIds::value))
        setValueVar (*value);
    else
        setValueVar (getInitialValue());
}

void DataModelValueBase::valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& attribute)
{
    // Other attributes, and changes inside child elements, do not notify here.
    if (element == getTree() && attribute == DataModelIds::value)
        sendChangeMessage();
}

void DataModelValueBase::valueTreeRedirected (juce::ValueTree&)
{
    sendChangeMessage();
}
} // namespace tarvex
