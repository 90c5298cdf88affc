#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
// A stored document that plays the main input through one device of the given type into the
// main output, the device's parameters at their defaults but for the extra nodes given.
juce::MemoryBlock singleDeviceDocument (int typeId, const juce::String& extra = {})
{
    const auto devices = container ("devices", "device",
                                    SmallDocument::device (1000, "Stereo In", juce::Uuid().toString(), 0)
                                        + SmallDocument::device (typeId, "Under Test", juce::Uuid().toString(), 1, extra)
                                        + SmallDocument::device (1100, "Stereo Out", juce::Uuid().toString(), 2));

    const auto document = node ("tarvex", "tarvexpreset", "1",
                                node ("enable", "bool", "1") + node ("oversampling", "int", "0") + node ("latcomp", "int", "2")
                                    + node ("limiter", "int", "0") + container ("modsources", "modsource", {}) + devices
                                    + container ("modassignments", "modassignment", {}));

    return binaryDocument ("<Tarvex VERSION=\"58\">" + document + "</Tarvex>");
}
} // namespace

// Each type of the distortion and generator families loads from a stored document and plays
// through the engine facade, offline as a render would, at its expected level.
TEST (DistortionAndGeneratorDocumentsPlay, EachTypePlaysFromAStoredDocument)
{
    struct Case
    {
        int typeId;
        float lowestPeak, highestPeak; // of the last 10 blocks, for a 1 kHz input at 0.5
    };

    const Case cases[] {
        { 1700, 0.49f, 0.51f },     // the line: the input less its 10 Hz low-pass
        { 1800, 0.13f, 0.14f },     // at rest: 0.2689 x the previous input
        { 1900, 0.49f, 0.51f },     // 44.1 kHz hold, 16 bits
        { 2000, 0.500f, 0.502f },   // -6 dB
        { 2010, 0.1f, 0.5f },
        { 2020, 0.1f, 0.5f },
        { 2030, 1.0e-3f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typeId);
        Engine engine;
        ASSERT_TRUE (engine.load (singleDeviceDocument (c.typeId)));
        engine.prepare (48000.0, 480, 2, true);

        float peak = 0.0f;
        int sampleIndex = 0;
        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 480);
            for (int i = 0; i < 480; ++i, ++sampleIndex)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) sampleIndex / 48000.0f));

            engine.process (buffer);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 480; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << block << " " << i;

            if (block >= 30)
                peak = std::max (peak, buffer.getMagnitude (0, 480));
        }

        EXPECT_GE (peak, c.lowestPeak);
        EXPECT_LE (peak, c.highestPeak);
    }
}
} // namespace tarvex::test
