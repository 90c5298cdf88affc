#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tarvex
{
// What every modulation source of a type shares: its display texts and whether one runtime unit
// serves all voices.
struct ModSourceTypeInfo
{
    std::int32_t typeId = 0;
    juce::String name;
    juce::String description;
    juce::String category; // "Unknown" for every type
    bool sharedAcrossVoices = false;
};

// The record of a modulation-source type id; an id no type has gives the "Unknown" record (type
// id 0, not shared). Type ids are stored in documents, so they never change.
ModSourceTypeInfo getModSourceTypeInfo (int typeId);
} // namespace tarvex
