// A NaN, an infinity or an absurd level reaching a dynamics unit or a follower passes, and the unit
// comes back to what it plays without it: nothing non-finite stays in a detector's state.

#include "RuntimeDeviceFixture.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "support/DamagedRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace tarvex::test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
constexpr int burstStart = 12000;
constexpr int burstLength = 10;
constexpr int burstEnd = burstStart + burstLength;

struct Case
{
    const char* name;
    int typeId;
    bool isSource;
    int burstPort;         // the input port that receives the burst
    float mainLevel;       // peak of the sine on port 0
    float sideChainLevel;  // peak of the sine on port 1
    double releaseSeconds; // the unit's slowest release time constant
    double delaySeconds;   // until a burst has left the output: latency and transform frame
    std::function<void (DataModelUnitBase&)> setUp = {};
};

// Renders the case's sines, optionally with a burst of `damage` on its burst port, and returns the
// left output (devices) or modulation output 1 (sources), one value per sample.
template <typename Unit>
std::vector<float> render (const Case& c, int numSamples, const float* damage)
{
    Unit unit (c.typeId, rate);
    if (c.setUp)
        c.setUp (unit.document);

    std::vector<float> out ((size_t) numSamples);

    for (int n = 0; n < numSamples; ++n)
    {
        if (n % blockSize == 0)
            unit.block();

        const auto phase = 2.0 * juce::MathConstants<double>::pi * n / rate;
        Frame main { c.mainLevel * (float) std::sin (1000.0 * phase), c.mainLevel * (float) std::cos (1000.0 * phase) };
        Frame sideChain { c.sideChainLevel * (float) std::sin (310.0 * phase), c.sideChainLevel * (float) std::sin (310.0 * phase) };

        if (damage != nullptr && n >= burstStart && n < burstEnd)
            (c.burstPort == 0 ? main : sideChain) = { *damage, *damage };

        const auto output = unit.sample (main, sideChain);
        out[(size_t) n] = c.isSource ? unit.modulation() : output.left;

        if (n % blockSize == blockSize - 1)
            unit.publish();
    }

    return out;
}

std::vector<float> render (const Case& c, int numSamples, const float* damage)
{
    return c.isSource ? render<RuntimeModSource<>> (c, numSamples, damage) : render<RuntimeDevice<>> (c, numSamples, damage);
}

constexpr double tameDelay = 0.024 + 1024.0 / rate;

const Case cases[] {
    // The detector hears the signal itself: a loud tone it compresses.
    { "Comp", 9000, false, 0, 0.5f, 0.0f, 0.1, 0.0 },
    { "Comp, level smoothed", 9000, false, 0, 0.5f, 0.0f, 0.1, 0.0,
      [] (DataModelUnitBase& unit)
      { setCommitted (dynamic_cast<DataModelCompressorDevice&> (unit).getDetectorMode(), (int) DataModelCompressorDevice::alternative); } },
    { "Comp SC, side-chain burst", 9001, false, 1, 0.5f, 0.5f, 0.1, 0.0 },
    { "Comp SC, signal burst", 9001, false, 0, 0.5f, 0.5f, 0.1, 0.0 },
    // A -60 dB tone the gate keeps shut; its detector falls with 50 ms.
    { "Gate", 9010, false, 0, 0.001f, 0.0f, 0.05, 0.0 },
    { "Gate SC, side-chain burst", 9011, false, 1, 0.5f, 0.001f, 0.05, 0.0 },
    { "Gate SC, signal burst", 9011, false, 0, 0.5f, 0.001f, 0.05, 0.0 },
    // The gains follow frame by frame; "Speed" 0.5 keeps 7/8 of them per 256-sample hop, so about
    // 40 ms make one time constant. A burst leaves after the 24 ms latency and a 1024-sample frame.
    { "Tame", 4070, false, 0, 0.5f, 0.0f, 0.04, tameDelay },
    { "Tame SC, side-chain burst", 4075, false, 1, 0.5f, 0.5f, 0.04, tameDelay },
    { "Tame SC, signal burst", 4075, false, 0, 0.5f, 0.5f, 0.04, tameDelay },
    { "Env Follow", 300, true, 0, 0.5f, 0.0f, 0.1, 0.0 },
    { "Env Follow, dB mode with pre-filter", 300, true, 0, 0.5f, 0.0f, 0.1, 0.0,
      [] (DataModelUnitBase& unit)
      {
          auto& follower = dynamic_cast<DataModelEnvelopeFollowerModSource&> (unit);
          setCommitted (follower.getDecibelMode(), true);
          setCommitted (follower.getPreFilterType(), 1);
      } },
    { "Transient", 310, true, 0, 0.5f, 0.0f, 0.1, 0.0 },
};
} // namespace

// NaN and the infinities become silence for the burst's ten samples: a detector releases a little
// and attacks again (the transient follower hears the gap's edges as transients), so the unit is
// back within two release time constants. 1e30 is held at +60 dBFS, a real peak that the detector
// attacks and then releases from: 60 dB down to the tone and 60 dB more to the tolerance take a
// level smoothed linearly ln 10^6, some 14 time constants; a level smoothed in dB takes fewer.
TEST (DetectorsDamagedInput, OutputStaysFiniteAndReturnsToTheCleanRender)
{
    for (const auto& c : cases)
    {
        const int numSamples = burstEnd + (int) ((c.delaySeconds + 16.0 * c.releaseSeconds) * rate);
        const auto clean = render (c, numSamples, nullptr);
        const float tolerance = 1.0e-3f * (c.isSource ? 1.0f : c.mainLevel);

        for (const float value : quorvane::test::damagedSampleValues)
        {
            SCOPED_TRACE (juce::String (c.name) + ", burst of " + juce::String (value));
            const quorvane::test::DamagedRender damaged (render (c, numSamples, &value), clean, tolerance);
            EXPECT_EQ (damaged.nonFinite, 0);
            const double timeConstants = std::isfinite (value) ? 14.0 : 2.0;
            const double recovery = damaged.recoverySeconds (burstEnd, rate);
            EXPECT_LE (recovery, c.delaySeconds + timeConstants * c.releaseSeconds) << "back after " << recovery * 1000.0 << " ms";
        }
    }
}
} // namespace tarvex::test
