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

// A document whose Sample devices play the files of samples, each in a column of its own to the
// output, and whose IR Verbs, all wet, play the main input through the files of responses in the
// columns after them (each silent without its response); then, as many as there are, Sample
// devices and IR Verbs switched off on the files of offSamples and offResponses. Each device has
// its own name and uuid (up to 99 of a kind), which mediaLine gives. The devices fill the grid's
// six columns in bands of three rows, so that 18 fit.
inline juce::String mediaDocument (const juce::StringArray& samples, const juce::StringArray& responses,
                                   const juce::StringArray& offSamples = {}, const juce::StringArray& offResponses = {})
{
    using tarvex::test::container;
    using tarvex::test::node;

    int column = 0, band = 0; // the rows 3 * band .. 3 * band + 2
    const auto placed = [&band] (int typeId, const juce::String& name, const juce::String& uuid, int row, int column, const juce::String& values,
                                 bool on = true)
    {
        return node (tarvex::test::elementTag(), "device", juce::String (typeId),
                     node ("name", "string", name) + node ("uuid", "uuid", uuid) + node ("row", "int", juce::String (3 * band + row))
                         + node ("col", "int", juce::String (column)) + node ("width", "int", "1") + node ("height", "int", "1")
                         + node ("on", "bool", on ? "1" : "0") + values);
    };
    const auto output = [&placed] (int column) { return placed (1100, "Out " + juce::String (column), juce::Uuid().toString(), 2, column, {}); };
    const auto uuid = [] (const char* pair, int number) { return juce::String::repeatedString (pair, 15) + juce::String (number).paddedLeft ('0', 2); };
    const auto next = [&column, &band]
    {
        if (++column == 6)
        {
            column = 0;
            ++band;
        }
    };

    juce::String devices;
    const auto addSamples = [&] (const juce::StringArray& files, const juce::String& kind, const char* pair, bool on)
    {
        for (int i = 0; i < files.size(); ++i, next())
            devices += placed (10010, kind + " " + juce::String (i + 1), uuid (pair, i + 1), 1, column, node ("spath", "string", files[i]), on)
                     + output (column);
    };
    const auto addResponses = [&] (const juce::StringArray& files, const juce::String& kind, const char* pair, bool on)
    {
        for (int i = 0; i < files.size(); ++i, next())
        {
            const auto wet = node ("drywet", "modtarget", "400",
                                   node ("name", "string", "Dry/Wet") + node ("uuid", "uuid", juce::Uuid().toString()) + node ("generic", "float", "1"));
            devices += placed (1000, "In " + juce::String (3 * band + column), juce::Uuid().toString(), 0, column, {})
                     + placed (8000, kind + " " + juce::String (i + 1), uuid (pair, i + 1), 1, column, node ("sfile", "samplefile", files[i]) + wet, on)
                     + output (column);
        }
    };
    addSamples (samples, "Sample", "5a", true);
    addResponses (responses, "IR Verb", "1e", true);
    addSamples (offSamples, "Off Sample", "0f", false);
    addResponses (offResponses, "Off IR Verb", "0e", false);

    return "<Tarvex VERSION=\"58\">"
         + node ("tarvex", "tarvexpreset", "1",
                 node ("enable", "bool", "1") + container ("modsources", "modsource", {}) + container ("devices", "device", devices)
                     + container ("modassignments", "modassignment", {}))
         + "</Tarvex>";
}

// The media line tarvex_render prints for a device of a mediaDocument ("Sample", "IR Verb", "Off
// Sample" or "Off IR Verb", counted from 1 in its kind) playing a file the line shows as file, up
// to its state.
inline juce::String mediaLine (const juce::String& kind, int number, const juce::String& file)
{
    const auto pair = kind == "Sample" ? "5a" : kind == "IR Verb" ? "1e" : kind == "Off Sample" ? "0f" : "0e";
    return "media:        \"" + kind + " " + juce::String (number) + "\" " + juce::String::repeatedString (pair, 15)
         + juce::String (number).paddedLeft ('0', 2) + ": " + file + ": ";
}
} // namespace quorvane::test
