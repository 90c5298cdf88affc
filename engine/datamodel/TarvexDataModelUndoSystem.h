#pragma once

#include "DataModelUndoInterface.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tarvex
{
class DataModelBase;

// Undo by whole-document snapshots: before a gesture changes the document, a copy of the
// document's tree goes into the undo manager; undoing copies it back, redoing copies back what undo
// replaced. A gesture that ends where it started leaves no step. Without an undo manager every
// operation does nothing.
class TarvexDataModelUndoSystem : public DataModelUndoInterface
{
public:
    explicit TarvexDataModelUndoSystem (DataModelBase& document);

    // Not owned; null switches undo off.
    void setUndoManager (juce::UndoManager* manager) noexcept { undoManager = manager; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    void beginTextGesture (const juce::String& name, const juce::String& startText, const juce::String& currentText,
                           const void* source) override;
    void beginValueGesture (const juce::String& name, float startValue, float currentValue, const void* source) override;
    void beginValueGesture (const juce::String& name, int startValue, int currentValue, const void* source) override;
    void endGesture() override;
    void recordUndoStep (const juce::String& name) override;

    bool isGestureActive() const noexcept { return gestureActive; }
    float getGestureStartValue() const noexcept { return startValue; }
    float getGestureCurrentValue() const noexcept { return currentValue; }
    const juce::String& getGestureStartText() const noexcept { return startText; }
    const juce::String& getGestureCurrentText() const noexcept { return currentText; }
    const juce::String& getGestureName() const noexcept { return gestureName; }

    // The snapshot step: the document before the step, and after it once it has been undone.
    class DocumentBackupAction : public juce::UndoableAction
    {
    public:
        static constexpr int snapshotSizeInUnits = 250;

        explicit DocumentBackupAction (DataModelBase& document);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override;

        // Turns the step into one that does nothing, for a gesture that changed nothing.
        void neutralise();

    private:
        DataModelBase& document;
        juce::ValueTree before, after;
        bool neutralised = false;
    };

private:
    // Ends another source's gesture; true when the source continues the current one.
    bool continuesGesture (const void* source);
    void startGesture (const juce::String& name, const void* source);
    void removeEmptyStep();

    juce::UndoManager* undoManager = nullptr;
    DataModelBase& document;
    bool gestureActive = false;
    float startValue = 0.0f, currentValue = 0.0f;
    juce::String startText, currentText;
    const void* gestureSource = nullptr;
    juce::String gestureName;
};
} // namespace tarvex
