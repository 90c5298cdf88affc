#include "engine/units/OneDeviceDocument.h"

#include "units/dsp/PadeApproximants.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
using namespace oneDevice;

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
        { 4100, targetValue ("drywet", "Dry/Wet", 1.0f), false, 0.5f, 2.0f * pade::tanh (0.25f), 0 }, // the saturated tap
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
