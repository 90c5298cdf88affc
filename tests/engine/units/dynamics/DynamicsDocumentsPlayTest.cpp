#include "engine/runtime/EngineFixtures.h"

#include "catalogue/DeviceTypeRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The main input through one device of the type to the main output, its values stored as given.
// A side-chain type spans two columns, one per input; its second input hears the main input too
// when sideChainFed, else nothing.
juce::MemoryBlock oneDeviceDocument (int typeId, const juce::String& values, bool sideChainFed)
{
    const bool sideChain = getDeviceTypeInfo (typeId).numInputs == 2;
    auto devices = placedDevice (1000, 0, 0, 1) + placedDevice (typeId, 1, 0, sideChain ? 2 : 1, values)
                 + placedDevice (1100, 2, 0, 1);

    if (sideChainFed)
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
    float last;       // the last output sample of the left channel
    int latency;      // the latency the engine reported, 0 when none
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

TEST (DynamicsDocumentsPlay, EachTypePlaysThroughTheEngine)
{
    struct Row
    {
        int typeId;
        juce::String values;
        bool sideChainFed;
        float input, expected;
        int latency;
    };

    const float minus3Db = std::pow (10.0f, -3.0f / 20.0f);

    const Row rows[] {
        { 9000, {}, false, 1.0f, minus3Db, 0 },                      // G -6 dB, make-up +3 dB
        { 9000, node ("opmode", "int", "1"), false, 1.0f, minus3Db, 0 },
        { 9001, {}, true, 1.0f, minus3Db, 0 },
        { 9001, {}, false, 0.5f, 0.5f / minus3Db, 0 },                // a silent side-chain: make-up only
        { 9010, {}, false, 0.5f, 0.5f, 0 },                           // open
        { 9010, {}, false, 0.01f, 0.0f, 0 },                          // -40 dB: closed
        { 9010, node ("ratio", "float", "2") + targetValue ("thresh", "Threshold", -20.0f), false,
          std::pow (10.0f, -30.0f / 20.0f), 0.01f, 0 },              // 10 dB below: 10 dB down
        { 9011, {}, true, 0.5f, 0.5f, 0 },
        { 9011, {}, false, 0.5f, 0.0f, 0 },                           // a silent side-chain closes
        { 4070, {}, false, 0.5f, 0.5f, 1152 },                        // DC is never a peak
        { 4075, {}, true, 0.5f, 0.5f, 1152 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.typeId) + (row.sideChainFed ? " fed " : " ") + row.values);
        const auto played = play (oneDeviceDocument (row.typeId, row.values, row.sideChainFed), row.input);
        EXPECT_NEAR (played.last, row.expected, 1.0e-4f);
        EXPECT_EQ (played.latency, row.latency);
    }
}
} // namespace tarvex::test
