#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tarvex
{
// Runs, in order, every upgrade step of the engine document format whose version threshold lies
// above the document's version, on the document element "tarvex" of an accepted document.
void runDocumentUpgradeSteps (juce::ValueTree& document, int version);
} // namespace tarvex
