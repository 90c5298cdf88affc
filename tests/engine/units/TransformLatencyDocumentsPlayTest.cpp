#include "engine/units/OneDeviceDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The types that run a power-of-two transform and report a fixed time: at every rate the engine
// takes, including those where the transform is longer than that time, an impulse comes out where
// the reported latency says, whether the device is on or off.
namespace tarvex::test
{
using namespace oneDevice;

namespace
{
struct HostSetting
{
    double rate;
    int oversampling; // the document's exponent: 0, 2x, 4x

    juce::String toString() const { return juce::String (rate) + " Hz x" + juce::String (1 << oversampling); }
};

// Standard rates and rates whose engine rate lies where the transforms outgrow the reported time
// (just above 48 to 85.3 kHz, 96 to 170.7 kHz), at 1x and once oversampled; and 44375 Hz, where
// 12 ms is 532.5 samples, which the units must round as the builder rounds the reported time.
const HostSetting hostSettings[] { { 48000.0, 0 },  { 50000.0, 0 },  { 64000.0, 0 },  { 128000.0, 0 },
                                   { 44100.5, 1 },  { 44100.5, 2 },  { 50000.0, 1 },  { 96000.0, 0 },
                                   { 44375.0, 0 } };

struct Heard
{
    int latency = 0;   // reported to the host
    int peakAt = -1;   // where the largest output sample lies, from the impulse
    float peak = 0.0f; // its size
    float echo = 0.0f; // the largest output sample away from the peak
};

// Plays silence until the latency is reported, then an impulse on both channels.
Heard hearImpulse (const juce::MemoryBlock& document, const HostSetting& setting)
{
    constexpr int blockSize = 512;
    Engine engine;
    EXPECT_TRUE (engine.load (document));
    engine.prepare (setting.rate, blockSize, 2, true);

    for (int b = 0; b < 4; ++b)
        engine.block (blockSize, 0.0f);

    quorvane::test::pumpMessagesUntil ([&] { return ! engine.latencies.empty(); });
    Heard heard;
    heard.latency = engine.latencies.empty() ? 0 : engine.latencies.back();

    std::vector<float> out;
    for (int b = 0; (int) out.size() < heard.latency + 8 * blockSize; ++b)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        if (b == 0)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, 0, 1.0f);

        engine.process (buffer);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    for (int n = 0; n < (int) out.size(); ++n)
    {
        if (std::abs (out[(size_t) n]) > heard.peak)
        {
            heard.peak = std::abs (out[(size_t) n]);
            heard.peakAt = n;
        }
    }

    // Beyond what the oversampler's filters spread around the peak.
    constexpr int spread = 48;
    for (int n = 0; n < (int) out.size(); ++n)
        if (std::abs (n - heard.peakAt) > spread)
            heard.echo = std::max (heard.echo, std::abs (out[(size_t) n]));

    return heard;
}

// Oversampled, a latency of half a host sample is reported rounded and the peak lies on either side.
int peakTolerance (const HostSetting& setting) { return setting.oversampling == 0 ? 0 : 1; }
} // namespace

TEST (TransformLatencyDocumentsPlay, TheImpulseArrivesAtTheReportedLatencyOnAndOff)
{
    struct Type
    {
        int typeId;
        juce::String values;
    };

    // Each passes an impulse unchanged but for its delay and level: nothing stands out of a flat
    // spectrum for Tame, Timbre does not warp, Splash's surface is flat, and the Vocoder in
    // "Direct" scales every bin of the impulse by the impulse's own flat magnitude x 2 / N, which
    // its boost makes up for in part (its dry path is the second input, which hears the same
    // impulse). Warp moves nothing at "amount" 0, Pitch Shift at "st" 0 (spectral, and granular
    // at the short size), and Wave Align lines the impulse up with itself on its second input.
    const auto fullBoost = node ("outgain", "modtarget", "600",
                                 node ("name", "string", "Boost") + node ("uuid", "uuid", juce::Uuid().toString())
                                     + node ("gain", "float", "48"));
    const Type types[] { { 4070, {} },
                         { 4075, {} },
                         { 9520, {} },
                         { 4060, {} },
                         { 9500, node ("tpe", "int", "1") + fullBoost },
                         { 9510, targetValue ("amount", "Amount", 0.0f) },
                         { 6015, node ("algo", "int", "1") },
                         { 6015, node ("ffts", "int", "0") },
                         { 11000, {} } };

    for (const auto& setting : hostSettings)
        for (const auto& type : types)
            for (const bool on : { true, false })
            {
                SCOPED_TRACE (setting.toString() + ", type " + juce::String (type.typeId) + (on ? " on" : " off"));
                const bool twoInputs = getDeviceTypeInfo (type.typeId).numInputs == 2;
                const auto devices = placedDevice (1000, 0, 0, 1) + placedDevice (1000, 0, 1, 1)
                                   + placedDevice (type.typeId, 1, 0, twoInputs ? 2 : 1, type.values, on)
                                   + placedDevice (1100, 2, 0, 1);

                const auto heard = hearImpulse (documentOf (devices, setting.oversampling), setting);
                EXPECT_GT (heard.latency, 0);
                EXPECT_NEAR (heard.peakAt, heard.latency, peakTolerance (setting));
                EXPECT_GT (heard.peak, 0.1f);
            }
}

// A Tame beside a plain path: latency compensation delays the plain path by what Tame reports, so
// the two sum to one impulse of twice the size, without an echo.
TEST (TransformLatencyDocumentsPlay, TameBesideAPlainPathSumsWithoutAnEcho)
{
    for (const auto& setting : hostSettings)
        for (const bool on : { true, false })
        {
            SCOPED_TRACE (setting.toString() + (on ? " on" : " off"));
            const auto devices = placedDevice (1000, 0, 0, 1) + placedDevice (4070, 1, 0, 1, {}, on) + placedDevice (1100, 2, 0, 1)
                               + placedDevice (1000, 0, 1, 1) + placedDevice (1100, 1, 1, 1);

            const auto heard = hearImpulse (documentOf (devices, setting.oversampling), setting);
            EXPECT_NEAR (heard.peakAt, heard.latency, peakTolerance (setting));
            EXPECT_GT (heard.peak, setting.oversampling == 0 ? 1.98f : 1.0f);
            EXPECT_LT (heard.echo, 0.02f);
        }
}
} // namespace tarvex::test
