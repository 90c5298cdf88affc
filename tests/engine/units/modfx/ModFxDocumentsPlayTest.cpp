#include "engine/runtime/EngineFixtures.h"

#include "catalogue/DeviceTypeRegistry.h"
#include "units/dsp/RationalTanh.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// A device element at its place on the grid.
juce::String placedDevice (int typeId, int row, int col, int width, const juce::String& values = {})
{
    return node (elementTag(), "device", juce::String (typeId),
                 node ("name", "string", "Device " + juce::String (typeId)) + node ("uuid", "uuid", juce::Uuid().toString())
                     + node ("row", "int", juce::String (row)) + node ("col", "int", juce::String (col))
                     + node ("width", "int", juce::String (width)) + node ("height", "int", "1") + node ("on", "bool", "1") + values);
}

// The main input through one device of the type to the main output. A two-input type spans two
// columns; its second input hears a second main input beside the first when fed, else nothing.
juce::MemoryBlock oneDeviceDocument (int typeId, const juce::String& values, bool secondInputFed)
{
    const bool twoInputs = getDeviceTypeInfo (typeId).numInputs == 2;
    auto devices = placedDevice (1000, 0, 0, 1) + placedDevice (typeId, 1, 0, twoInputs ? 2 : 1, values)
                 + placedDevice (1100, 2, 0, 1);

    if (secondInputFed)
        devices += placedDevice (1000, 0, 1, 1);

    const auto control = node ("control", "synthctrl", "0",
                               node ("ctrlmidion", "bool", "1") + node ("voicingmode", "int", "0") + node ("polyphony", "int", "1"));

    const auto document = node ("tarvex", "tarvexpreset", "1",
                                node ("enable", "bool", "1") + node ("oversampling", "int", "0") + node ("latcomp", "int", "2")
                                    + node ("limiter", "int", "0") + control + container ("modsources", "modsource", {})
                                    + container ("devices", "device", devices) + container ("modassignments", "modassignment", {}));

    return binaryDocument ("<Tarvex VERSION=\"58\">" + document + "</Tarvex>");
}

// A stored generic target's value.
juce::String targetValue (const char* key, const char* name, float value)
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
Played play (const juce::MemoryBlock& document, float input)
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
} // namespace

TEST (ModFxDocumentsPlay, EachTypePlaysThroughTheEngine)
{
    struct Row
    {
        int typeId;
        juce::String values;
        bool secondInputFed;
        float input, expected;
        int latency;
    };

    const Row rows[] {
        { 4100, targetValue ("drywet", "Dry/Wet", 1.0f), false, 0.5f, 2.0f * rationalTanh (0.25f), 0 }, // the saturated tap
        { 4200, {}, false, 0.25f, 0.5f, 0 },                        // dry plus all-passed: DC twice
        { 5500, {}, false, 0.25f, 0.5f, 0 },                        // dry and wet at full gain
        { 9500, targetValue ("drywet", "Dry/Wet", 0.0f), true, 0.5f, 0.5f, 576 }, // dry: the second input
        { 9500, targetValue ("drywet", "Dry/Wet", 0.0f), false, 0.5f, 0.0f, 576 },
        { 9520, {}, false, 0.5f, 0.5f, 1152 },                      // no warp: the delayed input
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.typeId) + (row.secondInputFed ? " fed " : " ") + row.values);
        const auto played = play (oneDeviceDocument (row.typeId, row.values, row.secondInputFed), row.input);
        EXPECT_NEAR (played.last, row.expected, 1.0e-4f);
        EXPECT_EQ (played.latency, row.latency);
    }
}
} // namespace tarvex::test
