#pragma once

#include "engine/runtime/EngineFixtures.h"

namespace quorvane::test
{
// A document that plays the main input through an IR Verb whose response is file, for the tests
// that run the built tarvex_render on one.
inline juce::String irVerbDocument (const juce::String& file)
{
    using tarvex::test::container;
    using tarvex::test::node;
    using tarvex::test::SmallDocument;

    const auto devices = SmallDocument::device (1000, "Stereo In", "eda28bec7af15c53963c17091eca1427", 0)
                       + SmallDocument::device (8000, "IR Verb", "1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e", 1, node ("sfile", "samplefile", file))
                       + SmallDocument::device (1100, "Stereo Out", "902deaa3c3c456e3b2ca888bf39856cb", 2);
    return "<Tarvex VERSION=\"58\">"
         + node ("tarvex", "tarvexpreset", "1",
                 node ("enable", "bool", "1") + container ("modsources", "modsource", {}) + container ("devices", "device", devices)
                     + container ("modassignments", "modassignment", {}))
         + "</Tarvex>";
}

// The media line tarvex_render prints for that IR Verb, up to its state.
inline juce::String irVerbMediaLine (const juce::String& file)
{
    return "media:        \"IR Verb\" 1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e: " + file + ": ";
}
} // namespace quorvane::test
