#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tarvex
{
// The stored form of the engine document: an outer "Tarvex" element with the format "VERSION",
// the document element "tarvex" of type "tarvexpreset" and the document's control values as
// "PARAM" elements. Documents are read, never written; older formats are upgraded in place.
namespace EngineDocumentFormat
{
    constexpr int currentVersion = 58;
    constexpr int oldestVersion = 7;

    extern const juce::Identifier outerTag;    // "Tarvex"
    extern const juce::Identifier versionKey;  // "VERSION"
    extern const juce::Identifier documentTag; // "tarvex"
    constexpr const char* documentType = "tarvexpreset";
}

// Brings a loaded outer element to the current format, editing it in place. False refuses the
// document: not an outer element, no "VERSION", a version outside 7..58, no document element
// that a document could take over, or a unit element without a "type". The caller then discards
// the tree; whyRefused, when given, receives the reason.
bool upgradeDocument (juce::ValueTree& outer, juce::String* whyRefused = nullptr);

// Why upgradeDocument refuses an outer element, in words for a user; empty when it takes it.
juce::String documentRefusalReason (const juce::ValueTree& outer);

// The destination takes the source's properties (dropping those the source lacks) and deep copies
// of its children. Does nothing unless both trees are valid.
void copyTreeContents (juce::ValueTree destination, const juce::ValueTree& source);

// The load of a parsed engine document into the engine's outer element: upgrades it, carries the
// running document's "limiter", "enable" and "oversampling" into it, and makes documentTree refer
// to it. On refusal returns false, leaves documentTree as it was and gives the reason in whyRefused
// when asked. The document is attached to the new tree by the caller.
bool loadDocumentTree (juce::ValueTree& documentTree, juce::ValueTree loaded, juce::String* whyRefused = nullptr);

// The framework's binary XML form of a stored document: the tag "VC2!", a 32-bit little-endian
// text length and the XML text. An invalid tree when the data holds no such XML.
juce::ValueTree parseBinaryDocument (const void* data, size_t sizeInBytes);

// The same load from a stored document in binary XML form.
bool loadDocumentTree (juce::ValueTree& documentTree, const void* data, size_t sizeInBytes, juce::String* whyRefused = nullptr);
} // namespace tarvex
