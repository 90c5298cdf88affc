/*
 * These tests cover four spectral tools. StftProcessor, with an unedited spectrum, must return its
 * input delayed by exactly N, lose the past on reset, keep a skipped synthesis pending, and give
 * an extra analysis matching the current frame. SpectrumAnalyzer must report on every hop with
 * calibrated stereo magnitudes, and CrossCorrelator must find the lag between two segments of a
 * ring buffer, including wrapped and negative starts. PitchDetector must find a sine's period
 * anywhere in its ring and refuse silence or use before prepare. The last test runs all four in
 * steady state and checks that none of them allocates.
 */
#include "units/dsp/CrossCorrelator.h"
#include "units/dsp/PitchDetector.h"
#include "units/dsp/SpectrumAnalyzer.h"
#include "units/dsp/StftProcessor.h"

#include "DspTestSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvex::test
{
namespace
{
constexpr float twoPi = 6.28318530718f;

// period is in samples, so sample i has phase 2π·i/period.
std::vector<float> sine (size_t count, float period, float amplitude = 1.0f)
{
    std::vector<float> signal (count);
    for (size_t i = 0; i < count; ++i)
        signal[i] = amplitude * std::sin (twoPi * (float) i / period);
    return signal;
}
} // namespace

TEST (StftProcessor, UneditedSpectrumReturnsTheInputDelayedByExactlyN)
{
    constexpr int n = 1024;
    StftProcessor stft (n, n / 4, 2);
    const auto input = noise (8 * n, 11);

    int frames = 0;
    for (size_t t = 0; t < input.size(); ++t)
    {
        bool frameReady = false;
        const float y = stft.processSample (input[t], frameReady, false);
        frames += frameReady ? 1 : 0;
        // The first n outputs must be zero, and from then on each output equals the input from n
        // samples earlier.
        const float expected = t >= (size_t) n ? input[t - n] : 0.0f;
        ASSERT_NEAR (y, expected, 1e-4f) << "sample " << t;
    }
    // frameReady is raised once per hop: 8n / (n/4) = 32 frames.
    EXPECT_EQ (frames, (int) input.size() / (n / 4));
}

TEST (StftProcessor, ResetForgetsThePastMidHop)
{
    constexpr int n = 512;
    StftProcessor stft (n, n / 4, 2);
    bool frameReady = false;
    for (const float x : noise (1000, 21))
        stft.processSample (x, frameReady, false);

    stft.reset();
    // After reset, the first 2n floats of the scratch buffer must all be zero.
    for (int i = 0; i < 2 * n; ++i)
        EXPECT_EQ (stft.getScratch()[i], 0.0f);

    // From the reset on, the output is the new input delayed by N, whatever the hop phase.
    const auto input = noise (4 * n, 22);
    for (size_t t = 0; t < input.size(); ++t)
    {
        const float y = stft.processSample (input[t], frameReady, false);
        ASSERT_NEAR (y, t >= (size_t) n ? input[t - n] : 0.0f, 1e-4f) << t;
    }
}

TEST (StftProcessor, SkippedSynthesisStaysPendingUntilAllowed)
{
    constexpr int n = 256;
    StftProcessor stft (n, n / 4, 1);
    const auto input = noise (4 * n, 5);

    bool frameReady = false;
    // With the third argument true, every output is zero while the frames go unsynthesised.
    for (const float x : input)
        EXPECT_EQ (stft.processSample (x, frameReady, true), 0.0f);

    // The last frame was never resynthesised; the next call that allows it does so.
    float energy = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float y = stft.processSample (0.0f, frameReady, false);
        energy += y * y;
        // n/4 is 64, so no frame may be reported during calls 0 to 62 of the zero input.
        EXPECT_FALSE (frameReady && i < n / 4 - 1);
    }
    // The energy comes from the last frame, which was still pending and is synthesised now.
    EXPECT_GT (energy, 0.1f);
}

TEST (StftProcessor, ExtraAnalysisOfTheCurrentFrameMatchesSpectrumZero)
{
    constexpr int n = 512;
    StftProcessor stft (n, n / 4, 2);
    const auto input = sine (2 * n, 37.0f);

    bool frameReady = false;
    // After exactly n samples, the first frame must be ready.
    for (int i = 0; i < n; ++i)
        stft.processSample (input[(size_t) i], frameReady, false);
    ASSERT_TRUE (frameReady);

    // The extra analysis returns 2n floats. The first n match getSpectrum(0) and the rest must be
    // zero.
    const float* const extra = stft.analyseExtraInput (1, 0);
    const float* const current = stft.getSpectrum (0);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (extra[i], current[i]) << i;
    for (int i = n; i < 2 * n; ++i)
        EXPECT_EQ (extra[i], 0.0f) << i;

    // Looking back one hop gives a different frame.
    EXPECT_NE (stft.analyseExtraInput (1, -n / 4)[2 * 14], current[2 * 14]);
}

TEST (SpectrumAnalyzer, ReportsEveryHopWithCalibratedMagnitudes)
{
    // A hop of 300 does not divide 1024, so the reports do not line up with the window.
    constexpr int n = 1024, hop = 300;
    SpectrumAnalyzer analyzer;
    analyzer.prepare (n, hop);

    // A cosine on bin 32 of amplitude 0.5 left, 0.25 right, until the window is full of it.
    for (int i = 1; i <= 4 * hop; ++i)
    {
        // The phase 2π·32·i/n puts the cosine exactly on bin 32.
        const float phase = twoPi * 32.0f * (float) i / (float) n;
        // pushSample returns true on i = 300, 600, 900 and 1200. By 1200 at least 1024 samples
        // have been pushed, so the window is full of the tone.
        EXPECT_EQ (analyzer.pushSample (0.5f * std::cos (phase), 0.25f * std::cos (phase)), i % hop == 0) << i;
    }

    // A bin is read as the interleaved real and imaginary pair, and getWindowGain scales it back
    // to the signal's amplitude.
    auto magnitude = [&] (const float* spectrum, int bin) { return std::hypot (spectrum[2 * bin], spectrum[2 * bin + 1]) * analyzer.getWindowGain(); };
    EXPECT_NEAR (magnitude (analyzer.getLeftSpectrum(), 32), 0.5f, 1e-3f);
    EXPECT_NEAR (magnitude (analyzer.getRightSpectrum(), 32), 0.25f, 1e-3f);
    EXPECT_NEAR (magnitude (analyzer.getLeftSpectrum(), 100), 0.0f, 1e-4f);

    // Re-preparing restarts the hop count.
    analyzer.prepare (n, 4);
    EXPECT_FALSE (analyzer.pushSample (0, 0));
    EXPECT_FALSE (analyzer.pushSample (0, 0));
    EXPECT_FALSE (analyzer.pushSample (0, 0));
    EXPECT_TRUE (analyzer.pushSample (0, 0));
}

TEST (CrossCorrelator, FindsTheLagOfADelayedCopy)
{
    constexpr int ringLength = 4096, fftSize = 1024;
    CrossCorrelator correlator;
    // prepare returns half the FFT size, 512. That is the index in the result that stands for lag
    // 0.
    const int half = correlator.prepare (ringLength, fftSize);
    ASSERT_EQ (half, 512);

    const auto ring = noise (ringLength, 3);

    // With itself at equal starts (one ring length below, to exercise the wrap): lag 0.
    correlator.correlate (ring.data(), 1000 - ringLength, ring.data(), 1000);
    const float* const result = correlator.getResult();
    EXPECT_EQ (std::max_element (result, result + fftSize) - result, half);
    float lag = -1.0f;
    EXPECT_TRUE (correlator.findPeakLag (lag, false));
    EXPECT_NEAR (lag, 0.0f, 1e-3f);

    // b starts 40 samples after a, so a[n + 40] = b[n]: the peak lies at lag +40. The segment
    // of a wraps around the ring's end.
    for (const bool positiveOnly : { false, true })
    {
        // a starts at 3996 and b at 4036, 40 samples later. a's segment runs past 4096 and wraps
        // to the ring's start.
        correlator.correlate (ring.data(), ringLength - 100, ring.data(), ringLength - 60);
        EXPECT_TRUE (correlator.findPeakLag (lag, positiveOnly));
        EXPECT_NEAR (lag, 40.0f, 0.5f) << positiveOnly;
    }

    // b starts 40 samples before a: lag -40, which a positive-only search cannot report.
    correlator.correlate (ring.data(), 2040, ring.data(), 2000);
    EXPECT_TRUE (correlator.findPeakLag (lag, false));
    EXPECT_NEAR (lag, -40.0f, 0.5f);
    // A positive-only search may find no peak at all. If it does report one, the lag must not be
    // negative.
    if (correlator.findPeakLag (lag, true))
    {
        EXPECT_GE (lag, 0.0f);
    }
}

TEST (CrossCorrelator, SilenceHasNoPeak)
{
    CrossCorrelator correlator;
    correlator.prepare (2048, 512);
    const std::vector<float> silence (2048, 0.0f);
    correlator.correlate (silence.data(), 0, silence.data(), 0);
    float lag = 1.0f;
    EXPECT_FALSE (correlator.findPeakLag (lag, false));
    // When no peak is found, lag is set to 0.
    EXPECT_EQ (lag, 0.0f);
}

TEST (PitchDetector, SineOfPeriod100AndSilence)
{
    constexpr int w = 2048;
    PitchDetector detector;
    detector.prepare (w);

    struct Case
    {
        float period;
        int start;
    };

    for (const auto& c : { Case { 100.0f, 0 }, Case { 100.0f, 777 }, Case { 61.5f, 1500 }, Case { 400.0f, 3 } })
    {
        // The ring holds the window starting (oldest) at `start`.
        const auto wave = sine (w, c.period, 0.7f);
        std::vector<float> signal (w), squares (w);
        for (int i = 0; i < w; ++i)
        {
            signal[(size_t) ((c.start + i) & (w - 1))] = wave[(size_t) i];
            squares[(size_t) ((c.start + i) & (w - 1))] = wave[(size_t) i] * wave[(size_t) i];
        }

        float period = 0.0f, clarity = 0.0f;
        EXPECT_TRUE (detector.detect (squares.data(), signal.data(), c.start, 0.2f, 0.8f, period, clarity));
        EXPECT_NEAR (period, c.period, 0.01f * c.period) << c.period;
        EXPECT_GT (clarity, 0.95f) << c.period;
        EXPECT_LE (clarity, 1.0f);
    }

    const std::vector<float> silence (w, 0.0f);
    float period = 0.0f, clarity = 1.0f;
    EXPECT_FALSE (detector.detect (silence.data(), silence.data(), 0, 0.2f, 0.8f, period, clarity));
    // On silence, detect returns false and sets clarity to 0.
    EXPECT_EQ (clarity, 0.0f);

    PitchDetector unprepared;
    // A detector that was never prepared returns false.
    EXPECT_FALSE (unprepared.detect (silence.data(), silence.data(), 0, 0.2f, 0.8f, period, clarity));
}

TEST (SpectralTools, SteadyStateProcessingAllocatesNothing)
{
    constexpr int n = 1024;
    StftProcessor stft (n, n / 4, 2);
    SpectrumAnalyzer analyzer;
    analyzer.prepare (n, n / 4);
    CrossCorrelator correlator;
    correlator.prepare (4 * n, n);
    PitchDetector detector;
    detector.prepare (n);

    const auto input = noise (4 * (size_t) n, 9);
    std::vector<float> squares (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        squares[i] = input[i] * input[i];

    // The counter is set up after every prepare, so only the per-sample and per-call work runs
    // while it counts.
    const quorvane::test::AllocationCounter counter;
    bool frameReady = false;
    float lag = 0.0f, period = 0.0f, clarity = 0.0f;
    for (const float x : input)
    {
        stft.processSample (x, frameReady, false);
        if (frameReady)
            stft.analyseExtraInput (1, -n / 4);
        analyzer.pushSample (x, -x);
    }
    correlator.correlate (input.data(), 0, input.data(), 10);
    correlator.findPeakLag (lag, true);
    detector.detect (squares.data(), input.data(), 0, 0.2f, 0.8f, period, clarity);
    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
