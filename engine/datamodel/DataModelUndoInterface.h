#pragma once

#include <juce_core/juce_core.h>

namespace tarvex
{
// What editors call to make their changes undoable. A gesture spans one continuous edit (a knob
// drag, a text entry) by one source; a step is a single edit.
class DataModelUndoInterface
{
public:
    virtual ~DataModelUndoInterface() = default;

    virtual void beginTextGesture (const juce::String& name, const juce::String& startText, const juce::String& currentText,
                                   const void* source) = 0;
    virtual void beginValueGesture (const juce::String& name, float startValue, float currentValue, const void* source) = 0;
    virtual void beginValueGesture (const juce::String& name, int startValue, int currentValue, const void* source) = 0;
    virtual void endGesture() = 0;
    virtual void recordUndoStep (const juce::String& name) = 0;
};
} // namespace tarvex
