#pragma once

#include "DataModelBase.h"

#include <juce_events/juce_events.h>

namespace tarvex
{
// What the typed values share: they listen to their own element and tell change listeners (on the
// message thread) when its "value" changes or the element is replaced.
class DataModelValueBase : public DataModelBase,
                           public juce::ValueTree::Listener,
                           public juce::ChangeBroadcaster
{
public:
    DataModelValueBase (const juce::Identifier& tag, const juce::String& type, const juce::var& initialValue);
    ~DataModelValueBase() override;

    // Takes the source's "value" (or the initial value when it has none) when the kinds match.
    // No clamping here: the commit does that.
    void restoreFromTree (const juce::ValueTree& source) override;

    void valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& attribute) override;
    void valueTreeRedirected (juce::ValueTree& element) override;

protected:
    // Builds the element and starts listening to it; called at the end of each constructor.
    void initialiseElement();
};
} // namespace tarvex
