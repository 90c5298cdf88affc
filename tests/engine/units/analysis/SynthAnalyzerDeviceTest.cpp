/*
 * Drives the Analyzer device's runtime unit one sample at a time and checks that its output always
 * equals its input. It also checks that nothing is written with no readers or on a voice that is
 * not displayed, and that a spectrum arrives every 2048 samples with held peaks decaying by a
 * factor that depends on the rate.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/analysis/DataModelAnalyzerDevice.h"
#include "runtime/VoiceContext.h"
#include "units/analysis/SynthAnalyzerDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
struct Analyzer : RuntimeDevice<DataModelAnalyzerDevice>
{
    explicit Analyzer (double rate = 48000.0) : RuntimeDevice (10000, rate) {}

    // The cast is unchecked and holds only as long as type 10000 builds a SynthAnalyzerDevice.
    SynthAnalyzerDevice& runtime() { return static_cast<SynthAnalyzerDevice&> (*unit); }

    // The sine advances 0.05 radians per sample; the channels differ in level and phase, so a
    // swapped or shared channel would fail the equality checks.
    Frame sine (int n) const { return { 0.5f * std::sin (0.05f * (float) n), 0.25f * std::cos (0.05f * (float) n) }; }
};
} // namespace

TEST (SynthAnalyzerDevice, PassesItsInputAndAnalysesNothingWithoutReaders)
{
    Analyzer analyzer;
    for (int n = 0; n < 5000; ++n)
    {
        const auto in = analyzer.sine (n);
        ASSERT_EQ (analyzer.sample (in), in);
    }

    EXPECT_EQ (analyzer.runtime().getAnalyser()->getHopPosition(), 0);
    EXPECT_EQ (analyzer.device.getHistory().getWritePosition(), 0);
    EXPECT_FALSE (analyzer.device.getSpectrum().hasNewData);
}

TEST (SynthAnalyzerDevice, OnlyTheDisplayedVoiceWritesAndOutputStaysTheInput)
{
    Analyzer analyzer;
    analyzer.device.getHistory().addReader();
    analyzer.device.getSpectrum().addReader();

    VoiceContext voice;
    // Set directly on the unit, because the fixture binds the unit with a null voice.
    analyzer.unit->voiceContext = &voice;
    for (int n = 0; n < 3000; ++n)
    {
        const auto in = analyzer.sine (n);
        ASSERT_EQ (analyzer.sample (in), in);
    }
    EXPECT_EQ (analyzer.device.getHistory().getWritePosition(), 0) << "a voice nobody displays writes nothing";

    voice.isDisplayedVoice = true;
    for (int n = 0; n < 2048; ++n)
    {
        const auto in = analyzer.sine (n);
        ASSERT_EQ (analyzer.sample (in), in);
        // History position n holds input sample n unchanged on each channel, since writing began
        // at position 0.
        ASSERT_EQ (analyzer.device.getHistory().getBuffer().getSample (0, n), in.left);
        ASSERT_EQ (analyzer.device.getHistory().getBuffer().getSample (1, n), in.right);
    }
    EXPECT_EQ (analyzer.device.getHistory().getWritePosition(), 2048);
}

TEST (SynthAnalyzerDevice, ASpectrumEveryHopWithPeaksDecayingBetween)
{
    const struct
    {
        double rate;
        float decay;
    } rows[] { { 44100.0, 0.797114f }, { 48000.0, 0.811936f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        Analyzer analyzer (row.rate);
        EXPECT_NEAR (analyzer.runtime().getDisplayDecay(), row.decay, 1.0e-6f);

        auto& spectrum = analyzer.device.getSpectrum();
        spectrum.addReader();

        // A loud sine for the first frames, then silence: each later frame shows the peak decayed.
        int frames = 0;
        std::vector<float> peaks;
        // 16384 samples at one spectrum per 2048 give the 8 frames checked below; the sine covers
        // only the first 8192 samples.
        for (int n = 0; n < 4096 * 4; ++n)
        {
            analyzer.sample (n < 4096 * 2 ? analyzer.sine (n) : Frame {});
            if (spectrum.hasNewData.exchange (false))
            {
                ++frames;
                // Frames complete after samples 2047, 4095 and so on.
                ASSERT_EQ ((n + 1) % 2048, 0) << "a new spectrum arrives every 2048 samples";
                const auto& record = spectrum.getWriteRecord (0);
                EXPECT_EQ (record.count, 2048);
                // At 48 kHz this is 11.71875.
                EXPECT_FLOAT_EQ (record.extra, (float) row.rate / 4096.0f);
                peaks.push_back (*std::max_element (record.values.begin(), record.values.begin() + 2048));
            }
        }

        EXPECT_EQ (frames, 8);
        ASSERT_GE (peaks.size(), 8u);
        EXPECT_GT (peaks[3], 0.1f);
        // Frames 6 and 7 analyse silence only: what is shown is the held peak, decayed per frame.
        EXPECT_NEAR (peaks[7], peaks[6] * row.decay, peaks[6] * 1.0e-5f);
    }
}
} // namespace tarvex::test
