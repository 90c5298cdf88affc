#pragma once

#include "engine/runtime/EngineFixtures.h"

#include "catalogue/DeviceTypeRegistry.h"

#include <gtest/gtest.h>

// Engine documents of one device between the main input and output, played offline, for the
// family tests that check a type through the whole engine.
namespace tarvex::test::oneDevice
{
// A device element at its place on the grid.
inline juce::String placedDevice (int typeId, int row, int col, int width, const juce::String& values = {}, bool on = true)
{
    return node (elementTag(), "device", juce::String (typeId),
                 node ("name", "string", "Device " + juce::String (typeId)) + node ("uuid", "uuid", juce::Uuid().toString())
                     + node ("row", "int", juce::String (row)) + node ("col", "int", juce::String (col))
                     + node ("width", "int", juce::String (width)) + node ("height", "int", "1")
                     + node ("on", "bool", on ? "1" : "0") + values);
}

// How a document's voices play (MIDI on either way): one voice always on, or polyphonic voices
// that sound only while a note plays.
struct Voicing
{
    int mode = 0; // 0 always on, 1 poly
    int polyphony = 1;
};

inline constexpr Voicing polyphonic { 1, 4 };

// The text of a document of the placed devices (and modulation sources), with full latency
// compensation and no limiter.
inline juce::String documentText (const juce::String& devices, int oversampling = 0, const juce::String& sources = {}, Voicing voicing = {})
{
    const auto control = node ("control", "synthctrl", "0",
                               node ("ctrlmidion", "bool", "1") + node ("voicingmode", "int", juce::String (voicing.mode))
                                   + node ("polyphony", "int", juce::String (voicing.polyphony)));

    const auto document = node ("tarvex", "tarvexpreset", "1",
                                node ("enable", "bool", "1") + node ("oversampling", "int", juce::String (oversampling))
                                    + node ("latcomp", "int", "2")
                                    + node ("limiter", "int", "0") + control + container ("modsources", "modsource", sources)
                                    + container ("devices", "device", devices) + container ("modassignments", "modassignment", {}));

    return "<Tarvex VERSION=\"58\">" + document + "</Tarvex>";
}

// The same document in binary form.
inline juce::MemoryBlock documentOf (const juce::String& devices, int oversampling = 0, const juce::String& sources = {}, Voicing voicing = {})
{
    return binaryDocument (documentText (devices, oversampling, sources, voicing));
}

// The main input through one device of the type to the main output. A two-input type spans two
// columns; its second input hears a second main input beside the first when fed, else nothing.
inline juce::MemoryBlock oneDeviceDocument (int typeId, const juce::String& values, bool secondInputFed, int oversampling = 0)
{
    const bool twoInputs = getDeviceTypeInfo (typeId).numInputs == 2;
    auto devices = placedDevice (1000, 0, 0, 1) + placedDevice (typeId, 1, 0, twoInputs ? 2 : 1, values)
                 + placedDevice (1100, 2, 0, 1);

    if (secondInputFed)
        devices += placedDevice (1000, 0, 1, 1);

    return documentOf (devices, oversampling);
}

// A stored generic target's value.
inline juce::String targetValue (const char* key, const char* name, float value)
{
    return node (key, "modtarget", "400", node ("name", "string", name) + node ("uuid", "uuid", juce::Uuid().toString())
                                             + node ("generic", "float", juce::String (value)));
}

struct Played
{
    float last;  // the last output sample of the left channel
    int latency; // the latency the engine reported, 0 when none
};

// Plays a constant input offline for about a second at 48 kHz.
inline Played play (const juce::MemoryBlock& document, float input)
{
    Engine engine;
    EXPECT_TRUE (engine.load (document));
    engine.prepare (48000.0, 512, 2, true);

    juce::AudioBuffer<float> out;
    for (int b = 0; b < 100; ++b)
        out = engine.block (512, input);

    quorvane::test::pumpMessages (5);
    return { out.getSample (0, 511), engine.latencies.empty() ? 0 : engine.latencies.back() };
}
} // namespace tarvex::test::oneDevice
