#pragma once

#include <juce_core/juce_core.h>

namespace tarvex::SampleFileManager
{
// The process-wide cache of decoded sample files. For now it offers only the preload request that
// document sample-file values make when their path is set; it does not load anything yet.
class SampleDataCache
{
public:
    // Asks for the named file to be loaded ahead of use; no result. An empty name asks for nothing.
    static void requestSample (const juce::String& name);
};
} // namespace tarvex::SampleFileManager
