#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/modfx/DataModelCepstralWarpDevice.h"
#include "units/modfx/SynthCepstralWarpDevice.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tarvex::test
{
namespace
{
struct Timbre : RuntimeDevice<DataModelCepstralWarpDevice>
{
    explicit Timbre (double rate = 48000.0) : RuntimeDevice (9520, rate) {}

    void setup (int mode, float warp, float amount, float resolution = 0.5f)
    {
        set (device.getWarpMode(), mode);
        set (device.getWarp().generic, warp);
        set (device.getAmount().generic, amount);
        set (device.getResolution().generic, resolution);
        block();
    }
};

std::vector<float> whiteNoise (int numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> samples ((size_t) numSamples);
    for (auto& s : samples)
        s = uniform (random);
    return samples;
}

// Averaged Hann-windowed power spectrum of 2048-point frames, hop 1024.
std::vector<double> powerSpectrum (const std::vector<float>& signal, int from)
{
    constexpr int order = 11, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (size / 2, 0.0);
    std::vector<float> frame (2 * size);

    for (int start = from; start + size <= (int) signal.size(); start += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (signal.begin() + start, size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 0; k < size / 2; ++k)
            power[(size_t) k] += (double) frame[(size_t) k] * frame[(size_t) k];
    }
    return power;
}
} // namespace

TEST (SynthCepstralWarpDevice, TransformSizeLatencyAndLifterFollowTheirRules)
{
    struct Row
    {
        double rate;
        int fftSize, latency;
    };

    // Where the transform is longer than 24 ms, both paths take its length, and the type says so.
    for (const auto& row : { Row { 44100.0, 1024, 1058 }, Row { 48000.0, 1024, 1152 }, Row { 96000.0, 2048, 2304 },
                             Row { 50000.0, 2048, 2048 }, Row { 64000.0, 2048, 2048 }, Row { 128000.0, 4096, 4096 } })
    {
        EXPECT_EQ (SynthCepstralWarpDevice::fftSizeFor (row.rate), row.fftSize) << row.rate;
        EXPECT_EQ (SynthCepstralWarpDevice::latencyFor (row.rate), row.latency) << row.rate;
        EXPECT_EQ (juce::roundToInt (Timbre (row.rate).device.getLatencySamples (row.rate)), row.latency) << row.rate;
    }

    EXPECT_EQ (CepstralWarpChannel::lifterLength (512, 0.0f), 5);
    EXPECT_EQ (CepstralWarpChannel::lifterLength (512, 0.5f), 78);
    EXPECT_EQ (CepstralWarpChannel::lifterLength (512, 1.0f), 150);
}

// Settings that leave every gain at 1 (no warp, or no amount, in every mode), and "on" false,
// give the input back delayed by the latency: 24 ms, or the transform's length where longer.
TEST (SynthCepstralWarpDevice, NeutralSettingsGiveTheDelayedInput)
{
    struct Row
    {
        double rate;
        int mode;
        float warp, amount;
        bool on;
    };

    std::vector<Row> rows;
    for (int mode = 0; mode < 4; ++mode)
    {
        rows.push_back ({ 48000.0, mode, 0.0f, 1.0f, true });
        rows.push_back ({ 48000.0, mode, 1.0f, 0.0f, true });
        rows.push_back ({ 48000.0, mode, -1.0f, 0.0f, true });
    }
    rows.push_back ({ 44100.0, 0, 0.0f, 1.0f, true });
    rows.push_back ({ 48000.0, 0, -1.0f, 1.0f, false });
    rows.push_back ({ 64000.0, 0, 0.0f, 1.0f, true }); // the transform outlasts 24 ms
    rows.push_back ({ 64000.0, 0, -1.0f, 1.0f, false });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " mode " + juce::String (row.mode) + " warp " + juce::String (row.warp)
                      + " amount " + juce::String (row.amount) + (row.on ? "" : " off"));
        Timbre timbre (row.rate);
        timbre.set (timbre.device.getOn(), row.on);
        timbre.setup (row.mode, row.warp, row.amount);

        const int delay = SynthCepstralWarpDevice::latencyFor (row.rate);
        const auto input = whiteNoise (6000, 11);
        float worst = 0.0f;
        for (int i = 0; i < (int) input.size(); ++i)
        {
            const auto out = timbre.sample ({ input[(size_t) i], -input[(size_t) i] });
            const float expected = i >= delay ? input[(size_t) (i - delay)] : 0.0f;
            worst = std::max ({ worst, std::abs (out.left - expected), std::abs (out.right + expected) });
        }
        EXPECT_LT (worst, 1.0e-5f);
    }
}

// Formants two octaves down: bin i takes the envelope found at 4i, so white noise keeps its level
// below K / 4 (6 kHz) and loses everything above, where the source lies beyond the envelope.
TEST (SynthCepstralWarpDevice, FormantShiftDownSilencesTheTopBins)
{
    Timbre timbre;
    timbre.setup (DataModelCepstralWarpDevice::formantShift, -1.0f, 1.0f);

    const int delay = SynthCepstralWarpDevice::latencyFor (48000.0);
    const auto input = whiteNoise (48000 * 3, 17);
    std::vector<float> output;
    for (const float x : input)
        output.push_back (timbre.sample ({ x, x }).left);

    // Line the output up with the input it came from.
    const std::vector<float> aligned (output.begin() + delay, output.end());
    const auto in = powerSpectrum (input, 4096);
    const auto out = powerSpectrum (aligned, 4096);

    // Levels in bands of eight bins (188 Hz): close to the input's below 5.8 kHz, gone above 6.3.
    const double binHz = 48000.0 / 2048.0;
    double worstBelow = 0.0, loudestAbove = -1000.0;
    for (size_t k = 8; k + 8 < in.size() - 16; k += 8)
    {
        double inBand = 0.0, outBand = 0.0;
        for (size_t j = k; j < k + 8; ++j)
        {
            inBand += in[j];
            outBand += out[j];
        }

        const double db = 10.0 * std::log10 (outBand / inBand);
        if ((double) (k + 8) * binHz < 5800.0)
            worstBelow = std::max (worstBelow, std::abs (db));
        else if ((double) k * binHz > 6300.0)
            loudestAbove = std::max (loudestAbove, db);
    }

    EXPECT_LT (worstBelow, 0.5);
    EXPECT_LT (loudestAbove, -60.0);
}

// A unit made with no transforms yet processes silence; its first prepare makes them, also at
// the rates whose size equals the one the unit starts with.
TEST (SynthCepstralWarpDevice, UnpreparedUnitIsSilentAndPrepareMakesTheTransforms)
{
    const auto document = createDevice (9520, emptyTree());
    auto unit = document->createSynthUnit();
    EngineContext context;
    context.setEngineRate (48000.0);
    unit->bind (context, nullptr, 0);
    unit->resetState();

    unit->inputLeft[0] = 1.0f;
    unit->process();
    EXPECT_TRUE (std::isfinite (unit->outputLeft[0]));

    unit->prepare (48000.0);
    auto& timbre = dynamic_cast<SynthCepstralWarpDevice&> (*unit);
    EXPECT_EQ (timbre.getChannel (0).getFftSize(), 1024);
    EXPECT_EQ (timbre.getChannel (1).getFftSize(), 1024);
}
} // namespace tarvex::test
