/*
 * Plays a one-device document of each dynamics type through the whole engine on a steady input,
 * checking the last output and the reported latency in samples. Each row holds a type id, extra
 * parameter nodes in document text, whether the side-chain input is fed, the input level, the
 * expected output and the latency. Types 9000 and 9001 settle like the compressor tests and 9010
 * and 9011 like the gate tests, while 4070 and 4075 report 1152 samples and pass a steady level
 * unchanged.
 */
#include "engine/units/OneDeviceDocument.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
using namespace oneDevice;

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

    // About 0.708: the default 6 dB of reduction less 3 dB of automatic make-up on a full-scale
    // input.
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
        // The trace names the type, the fed flag and the parameter text, so a failing row can be
        // told apart.
        SCOPED_TRACE (juce::String (row.typeId) + (row.sideChainFed ? " fed " : " ") + row.values);
        const auto played = play (oneDeviceDocument (row.typeId, row.values, row.sideChainFed), row.input);
        EXPECT_NEAR (played.last, row.expected, 1.0e-4f);
        EXPECT_EQ (played.latency, row.latency);
    }
}
} // namespace tarvex::test
