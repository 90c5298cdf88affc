#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tarvex
{
// What every device of a type shares: its display texts and its audio port counts.
struct DeviceTypeInfo
{
    std::int32_t typeId = 0;
    juce::String name;
    juce::String description;
    juce::String category;
    std::int32_t numInputs = 0;  // 0..2
    std::int32_t numOutputs = 0; // 0..6
    bool sharedAcrossVoices = false;
};

// The record of a device type id; an id no type has gives the "Unknown" record (type id 0, no
// ports). Type ids are stored in documents, so they never change.
DeviceTypeInfo getDeviceTypeInfo (int typeId);
} // namespace tarvex
