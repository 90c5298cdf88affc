/*
 * Keeps a ring of the last 2N left and right samples. Each time hopSize samples have arrived, it
 * windows the newest N of each channel and real-transforms them into the two spectrum buffers.
 * Until prepare has run, fftSize is 0 and pushSample ignores input.
 */
#include "units/dsp/SpectrumAnalyzer.h"

#include "units/dsp/HannWindow.h"

#include <juce_core/juce_core.h>

namespace tarvex
{
void SpectrumAnalyzer::prepare (int newFftSize, int newHopSize)
{
    if (newFftSize != fftSize)
    {
        jassert (juce::isPowerOfTwo (newFftSize) && newFftSize >= 32);
        fftSize = newFftSize;
        setup = createFftSetup (fftSize, FftKind::real);
        // The ring holds 2N floats, a power of two, so masking wraps any index into it: N = 1024
        // gives a mask of 2047.
        ringMask = 2 * fftSize - 1;

        const auto ringFloats = static_cast<size_t> (2 * fftSize);
        leftRing.allocate (ringFloats);
        rightRing.allocate (ringFloats);
        work.allocate (static_cast<size_t> (fftSize));
        leftSpectrum.allocate (ringFloats);
        rightSpectrum.allocate (ringFloats);
        window.allocate (static_cast<size_t> (fftSize));

        windowGain = 2.0f / fillPeriodicHann (window.data(), fftSize);
    }

    hopSize = newHopSize;
    writeIndex = 0;
    hopCounter = 0;
    leftRing.clear();
    rightRing.clear();
}

bool SpectrumAnalyzer::pushSample (float left, float right) noexcept
{
    if (fftSize == 0)
        return false;

    leftRing[writeIndex] = left;
    rightRing[writeIndex] = right;
    writeIndex = (writeIndex + 1) & ringMask;

    // With a hopSize of 1 or less, every sample completes a hop.
    if (++hopCounter < hopSize)
        return false;

    analyse (leftRing, leftSpectrum);
    analyse (rightRing, rightSpectrum);
    hopCounter = 0;
    return true;
}

void SpectrumAnalyzer::analyse (const AlignedBuffer<float>& ring, AlignedBuffer<float>& spectrum) noexcept
{
    // Windowed straight into the spectrum and transformed in place, with `work` as the scratch.
    auto* const target = spectrum.data();
    for (int i = 0; i < fftSize; ++i)
        target[i] = ring[(writeIndex - fftSize + i) & ringMask] * window[i];

    performFft (*setup, target, target, work.data(), FftDirection::forward);
}
} // namespace tarvex
