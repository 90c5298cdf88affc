#pragma once

#include "FoundFile.h"

#include "runtime/TarvexCore.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvane::enginerender
{
// A document file in the form the engine loads, told apart by content: the binary form (starting
// "VC2!") as it stands, the readable XML form (as in resources/modes/) wrapped into it. Nothing
// and the reason, naming the file as it was named, for a file that cannot be read or holds no XML.
std::optional<juce::MemoryBlock> readDocumentFile (const tools::FoundFile& file, juce::String& error);
std::optional<juce::MemoryBlock> readDocumentFile (const juce::File& file, juce::String& error); // found by its full path

// The same for a file's bytes already in memory; name is what the error calls the file.
std::optional<juce::MemoryBlock> documentFromFileBytes (const juce::MemoryBlock& bytes, const juce::String& name, juce::String& error);

// Loads the bytes through the facade, with the engine's own version check and upgrade; false with
// the engine's reason when it refuses them.
bool loadDocument (tarvexlib::TarvexCore::InstanceHolder& engine, const juce::MemoryBlock& bytes, juce::String& error);
} // namespace quorvane::enginerender
