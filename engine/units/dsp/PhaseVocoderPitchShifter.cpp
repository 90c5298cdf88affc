/*
 * Pitch-shifts one sample at a time: process writes each input into inFifo and reads outFifo
 * latency samples behind, and each time stepSize new samples have come in, processFrame windows
 * the frame, estimates each bin's frequency from its phase change since the last frame, remaps the
 * bins by the pitch factor, rebuilds the phases by accumulation and overlap-adds the inverse into
 * outputAccumulator. The constructor sizes every buffer for the largest frame and makes one setup
 * per power of two, so prepare only selects and clears. Before prepare, process returns zero
 * because no setup is chosen.
 */
#include "PhaseVocoderPitchShifter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
constexpr int minFrameSize = 16;
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Exponent of the largest power of two not above the argument: 1000 gives 9 (512); 1 or less gives
// 0.
int log2Of (int powerOfTwo) noexcept
{
    int bits = 0;
    while ((1 << (bits + 1)) <= powerOfTwo)
        ++bits;
    return bits;
}

// Into (-pi, pi]: the same synthesis phase, but one that keeps its float precision however long
// the shifter runs.
double wrapPhase (double phase) noexcept
{
    const double wrapped = std::remainder (phase, twoPi);
    // std::remainder yields [-pi, pi]; -pi is moved to pi.
    return wrapped <= -pi ? wrapped + twoPi : wrapped;
}
} // namespace

PhaseVocoderPitchShifter::PhaseVocoderPitchShifter (int maxSize)
    : maxFrameSize (1 << log2Of (std::max (maxSize, minFrameSize)))
{
    for (int n = minFrameSize; n <= maxFrameSize; n *= 2)
        setups.push_back (createFftSetup (n, FftKind::complex));

    const auto size = (size_t) maxFrameSize;
    for (auto* buffer : { &window, &inFifo, &outFifo, &analysisFrequency, &analysisMagnitude, &synthesisFrequency, &synthesisMagnitude })
        buffer->assign (size, 0.0f);
    // Interleaved complex frames need 2N floats; the accumulator is also read up to stepSize + N
    // when it is shifted.
    for (auto* buffer : { &workspace, &fftWork, &outputAccumulator })
        buffer->assign (2 * size, 0.0f);
    for (auto* buffer : { &lastPhase, &sumPhase })
        buffer->assign (size / 2 + 1, 0.0f);
}

void PhaseVocoderPitchShifter::prepare (double sampleRate, int newFrameSize, int newOversampling) noexcept
{
    const int n = 1 << log2Of (juce::jlimit (minFrameSize, maxFrameSize, newFrameSize));
    // Capping oversampling at N / 4 keeps the step at four samples or more. For N = 2048 and o =
    // 4: step 512, latency 1536, expected phase step pi / 2.
    const int o = juce::jlimit (1, n / 4, newOversampling);

    frameSize = n;
    oversampling = o;
    halfFrame = n / 2;
    stepSize = n / o;
    latency = n - stepSize;
    binFrequency = sampleRate / n;
    expectedPhaseStep = twoPi * stepSize / n;
    setup = setups[(size_t) (log2Of (n) - log2Of (minFrameSize))].get();

    double windowSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / n));
        windowSquares += (double) window[(size_t) i] * window[(size_t) i];
    }

    // The unnormalised inverse of the one-sided spectrum of doubled magnitudes returns N x the
    // windowed frame; windowed again and overlapped, the frames add up to windowSquares / step.
    outputScale = (float) (stepSize / (n * windowSquares));

    for (auto* buffer : { &inFifo, &outFifo, &workspace, &lastPhase, &sumPhase, &outputAccumulator, &analysisFrequency, &analysisMagnitude })
        std::fill (buffer->begin(), buffer->end(), 0.0f);

    // Starting at latency means the first frame runs after stepSize inputs, with zeros in front of
    // them.
    rover = latency;
}

float PhaseVocoderPitchShifter::process (float pitchFactor, float input) noexcept
{
    if (setup == nullptr)
        return 0.0f;

    inFifo[(size_t) rover] = input;
    const float output = outFifo[(size_t) (rover - latency)];

    if (++rover >= frameSize)
    {
        rover = latency;
        // A NaN factor is taken as 1.
        processFrame (std::isnan (pitchFactor) ? 1.0f : juce::jlimit (0.25f, 4.0f, pitchFactor));
    }

    return output;
}

void PhaseVocoderPitchShifter::processFrame (float pitchFactor) noexcept
{
    const int n = frameSize;
    float* const data = workspace.data();

    for (int k = 0; k < n; ++k)
    {
        data[2 * k] = inFifo[(size_t) k] * window[(size_t) k];
        data[2 * k + 1] = 0.0f;
    }

    performFft (*setup, data, data, fftWork.data(), FftDirection::forward);

    for (int k = 0; k <= halfFrame; ++k)
    {
        const double re = data[2 * k], im = data[2 * k + 1];
        const auto phase = (float) std::atan2 (im, re);
        double d = (double) phase - (double) lastPhase[(size_t) k];
        lastPhase[(size_t) k] = phase;
        // What remains is the deviation from the phase advance expected of bin k over one step.
        d -= k * expectedPhaseStep;

        // Moves q to an even integer (odd values away from zero), so d lands near (-pi, pi]: d =
        // 3.5 pi gives q = 3, then 4, so d = -0.5 pi.
        auto q = (long) (d / pi);
        q += q % 2;
        d -= pi * (double) q;

        // Deviation back in bins (scaled by the oversampling) plus k, times the bin width.
        analysisFrequency[(size_t) k] = (float) ((k + oversampling * d / twoPi) * binFrequency);
        analysisMagnitude[(size_t) k] = (float) (2.0 * std::sqrt (re * re + im * im));
    }

    std::fill_n (synthesisMagnitude.begin(), n, 0.0f);
    std::fill_n (synthesisFrequency.begin(), n, 0.0f);

    for (int k = 0; k <= halfFrame; ++k)
    {
        // Truncated target bin: below factor 1 several bins meet in one, their magnitudes summed
        // and the highest source's frequency kept; above 1 some bins get nothing and stay silent.
        const auto j = (int) ((float) k * pitchFactor);
        if (j <= halfFrame)
        {
            synthesisMagnitude[(size_t) j] += analysisMagnitude[(size_t) k];
            synthesisFrequency[(size_t) j] = analysisFrequency[(size_t) k] * pitchFactor;
        }
    }

    for (int k = 0; k <= halfFrame; ++k)
    {
        // The synthesis frequency as a deviation in bins, turned back into a phase increment for
        // one step.
        double d = (synthesisFrequency[(size_t) k] - k * binFrequency) / binFrequency;
        d = twoPi * d / oversampling + k * expectedPhaseStep;
        const double phase = wrapPhase ((double) sumPhase[(size_t) k] + d);
        sumPhase[(size_t) k] = (float) phase;

        const double magnitude = synthesisMagnitude[(size_t) k];
        data[2 * k] = (float) (magnitude * std::cos (phase));
        data[2 * k + 1] = (float) (magnitude * std::sin (phase));
    }

    // Bins above N / 2 are cleared, so the inverse sees a one-sided spectrum and only its real
    // part is used.
    std::fill (data + n + 2, data + 2 * n, 0.0f);

    performFft (*setup, data, data, fftWork.data(), FftDirection::inverse);

    for (int k = 0; k < n; ++k)
        outputAccumulator[(size_t) k] += window[(size_t) k] * data[2 * k] * outputScale;

    std::copy_n (outputAccumulator.begin(), stepSize, outFifo.begin());
    // The upper half of the accumulator is never written, so this shift brings zeros into its end.
    std::copy (outputAccumulator.begin() + stepSize, outputAccumulator.begin() + stepSize + n, outputAccumulator.begin());
    // The last latency inputs become the start of the next frame.
    std::copy_n (inFifo.begin() + stepSize, latency, inFifo.begin());
}
} // namespace tarvex
