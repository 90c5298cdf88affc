#include "engine/runtime/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
// A document with the main input spread over `width` columns; below it the device under test on
// the first `deviceWidth` columns and, when there is room, a "Gain Lin" at unity as a parallel
// path on the last; the main output across all of them sums both paths.
juce::MemoryBlock parallelDocument (int typeId, int deviceWidth, const juce::String& deviceValues, bool parallelPath)
{
    const int width = deviceWidth + (parallelPath ? 1 : 0);

    const auto device = [] (int type, const juce::String& name, int row, int col, int w, const juce::String& extra = {})
    {
        return node (elementTag(), "device", juce::String (type),
                     node ("name", "string", name) + node ("uuid", "uuid", juce::Uuid().toString()) + node ("row", "int", juce::String (row))
                         + node ("col", "int", juce::String (col)) + node ("width", "int", juce::String (w))
                         + node ("height", "int", "1") + node ("on", "bool", "1") + extra);
    };

    auto devices = device (1000, "Stereo In", 0, 0, width) + device (typeId, "Under Test", 1, 0, deviceWidth, deviceValues)
                 + device (1100, "Stereo Out", 2, 0, width);
    if (parallelPath)
        devices += device (1500, "Parallel", 1, deviceWidth, 1);

    const auto control = node ("control", "synthctrl", "0",
                               node ("ctrlmidion", "bool", "1") + node ("voicingmode", "int", "0") + node ("polyphony", "int", "1"));

    const auto document = node ("tarvex", "tarvexpreset", "1",
                                node ("enable", "bool", "1") + node ("oversampling", "int", "0") + node ("latcomp", "int", "2")
                                    + node ("limiter", "int", "0") + control + container ("modsources", "modsource", {})
                                    + container ("devices", "device", devices) + container ("modassignments", "modassignment", {}));

    return binaryDocument ("<Tarvex VERSION=\"58\">" + document + "</Tarvex>");
}

// Renders an impulse and what follows, offline at 48 kHz in blocks of 512; returns the left channel.
std::vector<float> renderImpulse (Engine& engine, int length)
{
    std::vector<float> out;
    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        if (start == 0)
        {
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 0, 1.0f);
        }
        engine.process (buffer);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return out;
}
} // namespace

// The devices with a latency: the engine reports it and delays the parallel unity path by as much,
// so an impulse comes out once, exactly that late (twice as loud with the parallel path; the
// 6 Band Split fills the grid's six columns and has none).
TEST (FilterDevicesInEngine, LatentTypesReportTheirLatencyAndTheParallelPathIsAligned)
{
    struct Row
    {
        int typeId, width;
        juce::String values;
        bool parallel;
        int latency;
    };

    const Row rows[] {
        { 3200, 4, node ("lphase", "bool", "1"), true, 2304 },
        { 3250, 6, node ("lphase", "bool", "1"), false, 2304 },
        { 4060, 1, {}, true, 576 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typeId);
        Engine engine;
        ASSERT_TRUE (engine.load (parallelDocument (row.typeId, row.width, row.values, row.parallel)));
        engine.prepare (48000.0, 512, 2, true);

        const auto out = renderImpulse (engine, row.latency + 1024);
        quorvane::test::pumpMessages (5);
        ASSERT_FALSE (engine.latencies.empty());
        EXPECT_EQ (engine.latencies.back(), row.latency);

        for (int n = 0; n < (int) out.size(); ++n)
            if (n != row.latency)
            {
                ASSERT_NEAR (out[(size_t) n], 0.0f, 0.02f) << n;
            }
        EXPECT_NEAR (out[(size_t) row.latency], row.parallel ? 2.0f : 1.0f, 0.02f);
    }
}

// Each type loads by its id and plays noise into finite, audible output without latency.
TEST (FilterDevicesInEngine, EveryTypePlays)
{
    struct Row
    {
        int typeId, width;
    };

    for (const auto& row : { Row { 3200, 4 }, Row { 3250, 6 }, Row { 4000, 1 }, Row { 4050, 1 }, Row { 4060, 1 }, Row { 4080, 1 } })
    {
        SCOPED_TRACE (row.typeId);
        Engine engine;
        ASSERT_TRUE (engine.load (parallelDocument (row.typeId, row.width, {}, false)));
        engine.prepare (48000.0, 512, 2, true);

        juce::Random random (3);
        float loudest = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

            engine.process (buffer);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
            loudest = std::max (loudest, buffer.getMagnitude (0, 512));
        }

        EXPECT_GT (loudest, 0.05f);
        quorvane::test::pumpMessages (5);
        EXPECT_EQ (engine.latencies.empty() ? 0 : engine.latencies.back(), row.typeId == 4060 ? 576 : 0);
    }
}
} // namespace tarvex::test
