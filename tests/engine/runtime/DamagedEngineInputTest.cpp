// Whatever a host sends, the engine takes its main and side-chain input in sanitised: a burst of
// NaN, infinities or absurd levels passes, and the output comes back to what it is without one.

#include "EngineFixtures.h"
#include "engine/units/OneDeviceDocument.h"
#include "support/DamagedRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvex::test
{
namespace
{
namespace TC = tarvexlib::TarvexCore;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int burstStart = 24000 + 100; // mid-block, after half a second
constexpr int burstLength = 10;

// A Gate SC whose detector hears the side-chain input: a "Sidechain In" above its second column.
juce::MemoryBlock sideChainGateDocument()
{
    using oneDevice::placedDevice;
    const auto devices = placedDevice (1000, 0, 0, 1) + placedDevice (1010, 0, 1, 1) + placedDevice (9011, 1, 0, 2)
                       + placedDevice (1100, 2, 0, 1);

    const auto document = node ("tarvex", "tarvexpreset", "1",
                                node ("enable", "bool", "1") + node ("oversampling", "int", "0") + node ("latcomp", "int", "2")
                                    + node ("limiter", "int", "0") + container ("modsources", "modsource", {})
                                    + container ("devices", "device", devices) + container ("modassignments", "modassignment", {}));

    return binaryDocument ("<Tarvex VERSION=\"58\">" + document + "</Tarvex>");
}

struct Scene
{
    const char* name;
    juce::MemoryBlock document;
    int sideChainChannels;
    float mainLevel, sideChainLevel; // peaks of the noise on each input
    int burstChannel;                // the buffer channel that receives the burst
};

// Plays deterministic noise offline (with a burst of `damage` when given) and returns the left
// output, one value per sample.
std::vector<float> render (const Scene& scene, int numSamples, const float* damage)
{
    Engine engine;
    EXPECT_TRUE (engine.load (scene.document));
    engine.holder->liveHostValues = engine.holder->documentHostValues;

    // A mode document plays its wet path through "Gain Wet", which the plug-in drives.
    if (const int wet = TC::findDeviceIndex (engine.holder, "Gain Wet"); wet >= 0)
    {
        const int control = TC::addMacroControl (engine.holder, TC::findModTargetIndex (engine.holder, wet, "gain"));
        EXPECT_TRUE (TC::setMacroValue (engine.holder, control, 1.0f));
    }

    TC::prepare (engine.holder, rate, blockSize, 2, scene.sideChainChannels, true);

    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2 + scene.sideChainChannels, blockSize);
    std::vector<float> out;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, (c < 2 ? scene.mainLevel : scene.sideChainLevel) * (2.0f * random.nextFloat() - 1.0f));

        if (damage != nullptr)
            for (int n = std::max (start, burstStart); n < std::min (start + blockSize, burstStart + burstLength); ++n)
                buffer.setSample (scene.burstChannel, n - start, *damage);

        engine.process (buffer);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    return out;
}
} // namespace

// NaN and the infinities become silence: the output is back within 100 ms (to -60 dBFS). 1e30 is
// held at +60 dBFS, a real peak that the followers and detectors release from (the mode's slowest
// release is 0.1 s, the gate's detector falls with 50 ms): back within 300 ms.
TEST (DamagedEngineInput, OutputStaysFiniteAndReturnsToTheCleanRender)
{
    const auto stress = juce::File (QUORVANE_MODE_DOCUMENTS_DIR).getChildFile ("mode_3band_stress.xml").loadFileAsString();
    const Scene scenes[] {
        { "3-Band Stress, main input", binaryDocument (stress), 0, 0.25f, 0.0f, 1 },
        // The gate stays shut on a -60 dB side chain; damage there must not open it for good.
        { "Gate SC, side-chain input", sideChainGateDocument(), 2, 0.25f, 0.001f, 3 },
        { "Gate SC open, main input", sideChainGateDocument(), 2, 0.25f, 0.25f, 0 },
    };

    constexpr int numSamples = 48 * blockSize * 4;

    for (const auto& scene : scenes)
    {
        const auto clean = render (scene, numSamples, nullptr);

        for (const float value : quorvane::test::damagedSampleValues)
        {
            SCOPED_TRACE (juce::String (scene.name) + ", burst of " + juce::String (value));
            const quorvane::test::DamagedRender damaged (render (scene, numSamples, &value), clean, 1.0e-3f);
            EXPECT_EQ (damaged.nonFinite, 0);
            const double recovery = damaged.recoverySeconds (burstStart + burstLength, rate);
            EXPECT_LE (recovery, std::isfinite (value) ? 0.3 : 0.1) << "back after " << recovery * 1000.0 << " ms";
        }
    }
}
} // namespace tarvex::test
