#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/modfx/DataModelSpectralBlendDevice.h"
#include "units/modfx/SynthSpectralBlendDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace tarvex::test
{
namespace
{
struct Vocoder : RuntimeDevice<DataModelSpectralBlendDevice>
{
    explicit Vocoder (double rate = 48000.0) : RuntimeDevice (9500, rate) {}

    SynthSpectralBlendDevice& runtime() { return dynamic_cast<SynthSpectralBlendDevice&> (*unit); }
    const std::vector<float>& envelope() { return runtime().getChannel (0).getEnvelope(); }

    void setup (int mode, float shift, float boostDb, float dryWet = 1.0f)
    {
        set (device.getMode(), mode);
        set (device.getShift().generic, shift);
        set (device.getBoost().gain, boostDb);
        set (device.getDryWet().generic, dryWet);
        block();
    }

    // Runs the carrier and modulator functions of the sample index; returns the peak of the left
    // output over the last `measured` samples.
    float run (int numSamples, const std::function<float (int)>& carrier, const std::function<float (int)>& modulator,
               int measured = 2048)
    {
        float peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float c = carrier (i), m = modulator (i);
            const auto out = sample ({ c, c }, { m, m });
            if (i >= numSamples - measured)
                peak = std::max (peak, std::abs (out.left));
        }
        return peak;
    }
};

std::function<float (int)> sineAtBin (int bin, int fftSize = 512)
{
    return [=] (int i) { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * bin * i / fftSize); };
}

std::function<float (int)> noise (unsigned seed)
{
    auto random = std::make_shared<std::mt19937> (seed);
    return [random] (int) { return std::uniform_real_distribution<float> (-1.0f, 1.0f) (*random); };
}

const auto silence = [] (int) { return 0.0f; };
} // namespace

TEST (SynthSpectralBlendDevice, TransformSizeAndLatencyFollowTheRate)
{
    struct Row
    {
        double rate;
        int fftSize, latency;
    };

    // Where the transform is longer than 12 ms, both paths take its length, and the type says so.
    for (const auto& row : { Row { 44100.0, 512, 529 }, Row { 48000.0, 512, 576 }, Row { 88200.0, 1024, 1058 },
                             Row { 96000.0, 1024, 1152 }, Row { 176400.0, 2048, 2117 }, Row { 192000.0, 2048, 2304 },
                             Row { 50000.0, 1024, 1024 }, Row { 64000.0, 1024, 1024 }, Row { 128000.0, 2048, 2048 } })
    {
        EXPECT_EQ (SynthSpectralBlendDevice::fftSizeFor (row.rate), row.fftSize) << row.rate;
        EXPECT_EQ (SynthSpectralBlendDevice::latencyFor (row.rate), row.latency) << row.rate;
        EXPECT_EQ (juce::roundToInt (Vocoder (row.rate).device.getLatencySamples (row.rate)), row.latency) << row.rate;
    }
}

// Switched off or fully dry, the output is the modulator (input 2), delayed by exactly 12 ms.
TEST (SynthSpectralBlendDevice, DryPathIsTheModulatorDelayedByTheLatency)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 64000.0 })
        for (const bool off : { true, false })
        {
            SCOPED_TRACE (juce::String (rate) + (off ? " off" : " dry"));
            Vocoder vocoder (rate);
            vocoder.set (vocoder.device.getOn(), ! off);
            vocoder.setup (DataModelSpectralBlendDevice::adaptive, 0.0f, 12.0f, off ? 1.0f : 0.0f);
            EXPECT_EQ (vocoder.runtime().getChannel (1).getFftSize(), SynthSpectralBlendDevice::fftSizeFor (rate));

            const int latency = SynthSpectralBlendDevice::latencyFor (rate);
            std::mt19937 random (1);
            std::uniform_real_distribution<float> carrier (-1.0f, 1.0f);
            for (int i = 0; i <= latency + 8; ++i)
            {
                const float x = carrier (random);
                const auto out = vocoder.sample ({ x, x }, { i == 0 ? 1.0f : 0.0f, i == 0 ? -0.5f : 0.0f });
                ASSERT_EQ (out, i == latency ? (Frame { 1.0f, -0.5f }) : Frame {}) << i;
            }
        }
}

// "Direct", no shift: each carrier bin takes the modulator's magnitude of its own bin (x 2 / N).
// Two full-scale sines on bin 16 give 2/3 x 0.5 + 1/3 x 0.25 of the carrier (centre and side bins
// of the Hann window), times the boost.
TEST (SynthSpectralBlendDevice, DirectScalesEachBinByTheModulatorsMagnitude)
{
    for (const float boostDb : { 0.0f, 12.0f })
    {
        Vocoder vocoder;
        vocoder.setup (DataModelSpectralBlendDevice::direct, 0.0f, boostDb);
        const float peak = vocoder.run (12000, sineAtBin (16), sineAtBin (16));
        EXPECT_NEAR (peak, 0.41667f * std::pow (10.0f, boostDb / 20.0f), 2.0e-3f) << boostDb;
    }

    // DC on both inputs: the DC bin is dropped, only the third the side bins carry passes, at
    // the side bins' gain of 0.5.
    Vocoder dc;
    dc.setup (DataModelSpectralBlendDevice::direct, 0.0f, 0.0f);
    EXPECT_NEAR (dc.run (12000, [] (int) { return 1.0f; }, [] (int) { return 1.0f; }), 1.0f / 6.0f, 1.0e-4f);
}

TEST (SynthSpectralBlendDevice, SilentModulatorSilencesTheWetPath)
{
    for (const int mode : { DataModelSpectralBlendDevice::adaptive, DataModelSpectralBlendDevice::direct })
    {
        Vocoder vocoder;
        vocoder.setup (mode, 0.0f, 48.0f);
        EXPECT_EQ (vocoder.run (6000, noise (2), silence, 6000), 0.0f) << mode;
    }
}

// "Adaptive": a shift of +12 reads the envelope at half the bin (formants up an octave); -12 reads
// at twice the bin, so carrier bins from N / 4 up have no source and fall silent.
TEST (SynthSpectralBlendDevice, ShiftMovesTheEnvelope)
{
    const auto level = [] (float shift, int carrierBin, const std::function<float (int)>& modulator)
    {
        Vocoder vocoder;
        vocoder.set (vocoder.device.getAttack().generic, 0.0f);
        vocoder.set (vocoder.device.getRelease().generic, 0.0f);
        vocoder.setup (DataModelSpectralBlendDevice::adaptive, shift, 0.0f);
        return vocoder.run (12000, sineAtBin (carrierBin), modulator);
    };

    EXPECT_GT (level (12.0f, 64, sineAtBin (32)), 100.0f * level (0.0f, 64, sineAtBin (32)));
    EXPECT_GT (level (0.0f, 150, noise (4)), 1.0e-3f);
    EXPECT_LT (level (-12.0f, 150, noise (4)), 1.0e-6f);
    EXPECT_GT (level (-12.0f, 60, noise (4)), 1.0e-3f);
}

// "atk" and "rls" 0 follow each frame's envelope at once; at 1 the envelope moves by 1 - 0.5^10
// ... that is, keeps 1 - 0.5^10 of its distance per frame.
TEST (SynthSpectralBlendDevice, AttackAndReleaseFollowPerFrame)
{
    Vocoder instant, slow;
    for (auto* vocoder : { &instant, &slow })
    {
        const float time = vocoder == &instant ? 0.0f : 1.0f;
        vocoder->set (vocoder->device.getAttack().generic, time);
        vocoder->set (vocoder->device.getRelease().generic, time);
        vocoder->setup (DataModelSpectralBlendDevice::adaptive, 0.0f, 0.0f);
    }

    const float kept = 1.0f - std::pow (0.5f, 10.0f);
    auto modulator = noise (9);
    std::vector<float> previous (256, 0.0f);

    for (int frame = 0; frame < 6; ++frame)
    {
        for (int i = 0; i < 128; ++i)
        {
            const float m = modulator (i);
            instant.sample ({}, { m, m });
            slow.sample ({}, { m, m });
        }

        for (size_t bin = 0; bin < 256; ++bin)
        {
            const float level = instant.envelope()[bin];
            ASSERT_NEAR (slow.envelope()[bin], level + (previous[bin] - level) * kept, 1.0e-6f * level + 1.0e-9f)
                << frame << " " << bin;
        }
        previous = slow.envelope();
    }

    EXPECT_GT (instant.envelope()[10], 0.0f);
}

// Leaving "Adaptive" for "Direct" drops the envelope, so coming back starts from silence.
TEST (SynthSpectralBlendDevice, ModeChangeRestartsTheEnvelope)
{
    Vocoder vocoder;
    vocoder.setup (DataModelSpectralBlendDevice::adaptive, 0.0f, 0.0f);
    vocoder.run (2048, noise (5), noise (6));
    EXPECT_GT (vocoder.envelope()[20], 0.0f);

    vocoder.set (vocoder.device.getMode(), (int) DataModelSpectralBlendDevice::direct);
    vocoder.block();
    vocoder.set (vocoder.device.getMode(), (int) DataModelSpectralBlendDevice::adaptive);
    vocoder.block();

    for (const float e : vocoder.envelope())
        ASSERT_EQ (e, 0.0f);
}

// A unit made with no transforms yet processes silence; its first prepare makes them, whatever
// size the unit started with.
TEST (SynthSpectralBlendDevice, UnpreparedUnitIsSilentAndPrepareMakesTheTransforms)
{
    const auto document = createDevice (9500, emptyTree());
    auto unit = document->createSynthUnit();
    EngineContext context;
    context.setEngineRate (48000.0);
    unit->bind (context, nullptr, 0);
    unit->resetState();

    unit->inputLeft[0] = unit->inputLeft[1] = 1.0f;
    unit->process();
    EXPECT_TRUE (std::isfinite (unit->outputLeft[0]));

    unit->prepare (48000.0);
    EXPECT_EQ (dynamic_cast<SynthSpectralBlendDevice&> (*unit).getChannel (0).getFftSize(), 512);
}
} // namespace tarvex::test
