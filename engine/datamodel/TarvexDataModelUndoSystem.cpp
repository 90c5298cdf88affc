#include "TarvexDataModelUndoSystem.h"

#include "DataModelBase.h"

#include <cmath>

namespace tarvex
{
TarvexDataModelUndoSystem::TarvexDataModelUndoSystem (DataModelBase& documentToBackUp)
    : document (documentToBackUp)
{
}

bool TarvexDataModelUndoSystem::continuesGesture (const void* source)
{
    if (gestureActive && source != gestureSource)
        endGesture();

    // A null source matches the idle state, so it never starts a gesture of its own.
    return source == gestureSource;
}

void TarvexDataModelUndoSystem::startGesture (const juce::String& name, const void* source)
{
    gestureName = name;
    gestureSource = source;
    gestureActive = true;
    undoManager->beginNewTransaction (gestureName);
    undoManager->perform (new DocumentBackupAction (document));
}

void TarvexDataModelUndoSystem::beginTextGesture (const juce::String& name, const juce::String& start,
                                                   const juce::String& current, const void* source)
{
    if (undoManager == nullptr)
        return;

    if (continuesGesture (source))
    {
        currentText = current;
        return;
    }

    startValue = currentValue = 0.0f;
    startText = start;
    currentText = current;
    startGesture (name, source);
}

void TarvexDataModelUndoSystem::beginValueGesture (const juce::String& name, float start, float current, const void* source)
{
    if (undoManager == nullptr)
        return;

    if (continuesGesture (source))
    {
        currentValue = current;
        return;
    }

    startValue = start;
    currentValue = current;
    startText.clear();
    currentText.clear();
    startGesture (name, source);
}

void TarvexDataModelUndoSystem::beginValueGesture (const juce::String& name, int start, int current, const void* source)
{
    beginValueGesture (name, (float) start, (float) current, source);
}

void TarvexDataModelUndoSystem::endGesture()
{
    if (undoManager == nullptr || ! gestureActive)
        return;

    const bool valueUnchanged = startValue == currentValue || std::isnan (startValue) || std::isnan (currentValue);

    if (valueUnchanged && startText == currentText)
        removeEmptyStep();

    gestureActive = false;
    gestureSource = nullptr;
}

void TarvexDataModelUndoSystem::removeEmptyStep()
{
    // Only while the gesture's transaction is still the current one.
    if (undoManager->getNumActionsInCurrentTransaction() == 0)
        return;

    juce::Array<const juce::UndoableAction*> actions;
    undoManager->getActionsInCurrentTransaction (actions);

    // The manager lends its actions out as const; ours were made as mutable objects.
    if (auto* newest = dynamic_cast<const DocumentBackupAction*> (actions.getLast()))
        const_cast<DocumentBackupAction*> (newest)->neutralise();

    // Undoing a neutralised step changes nothing; it drops the step and brings back the redo steps
    // the gesture had pushed aside.
    undoManager->undoCurrentTransactionOnly();
}

void TarvexDataModelUndoSystem::recordUndoStep (const juce::String& name)
{
    if (undoManager == nullptr)
        return;

    endGesture();
    undoManager->beginNewTransaction (name);
    undoManager->perform (new DocumentBackupAction (document));
}

//==============================================================================
TarvexDataModelUndoSystem::DocumentBackupAction::DocumentBackupAction (DataModelBase& documentToBackUp)
    : document (documentToBackUp), before (documentToBackUp.getTree().createCopy())
{
}

bool TarvexDataModelUndoSystem::DocumentBackupAction::perform()
{
    // The first perform is the manager taking the step: the document is already in that state.
    if (! neutralised && after.isValid())
        document.copyTreeFrom (after);

    return true;
}

bool TarvexDataModelUndoSystem::DocumentBackupAction::undo()
{
    if (! neutralised)
    {
        after = document.getTree().createCopy();
        document.copyTreeFrom (before);
    }

    return true;
}

int TarvexDataModelUndoSystem::DocumentBackupAction::getSizeInUnits()
{
    return neutralised ? 1 : snapshotSizeInUnits;
}

void TarvexDataModelUndoSystem::DocumentBackupAction::neutralise()
{
    neutralised = true;
    before = {};
    after = {};
}
} // namespace tarvex
