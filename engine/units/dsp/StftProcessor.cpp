/*
 * Inputs enter a ring of 2N floats. Every hop, the newest N are windowed into complex form and
 * transformed into spectrum 0. On the next call, that possibly edited spectrum is made
 * conjugate-symmetric, inverse-transformed, windowed again and added into the output ring. The
 * output ring is read and cleared one slot per sample. Owners placing their own frames use
 * exchangeSample and addToOutput instead.
 */
#include "units/dsp/StftProcessor.h"

#include "units/dsp/HannWindow.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace tarvex
{
StftProcessor::StftProcessor (int size, int hop, int spectraWanted)
    : fftSize (size),
      hopSize (hop),
      numSpectra (juce::jlimit (1, maxSpectra, spectraWanted)),
      setup (createFftSetup (size, FftKind::complex)),
      ringMask (2 * size - 1)
{
    jassert (setup != nullptr && juce::isPowerOfTwo (size));

    const auto complexFloats = static_cast<size_t> (2 * fftSize);
    inputRing.allocate (complexFloats);
    outputRing.allocate (complexFloats);
    transformInput.allocate (complexFloats);
    fftWork.allocate (complexFloats);
    for (int i = 0; i < numSpectra; ++i)
        spectra[i].allocate (complexFloats);
    scratch.allocate (complexFloats);
    synthesis.allocate (complexFloats);
    window.allocate (static_cast<size_t> (fftSize));

    normalisation = 0.6666667f / fillPeriodicHann (window.data(), fftSize);
}

void StftProcessor::windowInputInto (int firstSample, float* target) noexcept
{
    for (int i = 0; i < fftSize; ++i)
    {
        // The mask wraps a negative start, such as writeIndex - fftSize, into the ring. Imaginary
        // parts are zeroed because the input is real.
        target[2 * i] = inputRing[((firstSample + i) & ringMask)] * window[i];
        target[2 * i + 1] = 0.0f;
    }
}

void StftProcessor::synthesise() noexcept
{
    auto* const spectrum = spectra[0].data();
    // Bin j is copied as its conjugate into bin N - j (for N = 8, bin 3 into bin 5), so the
    // inverse is real. Bins 0 and N/2 are left as they are.
    for (int j = 1; j < fftSize / 2; ++j)
    {
        spectrum[2 * (fftSize - j)] = spectrum[2 * j];
        spectrum[2 * (fftSize - j) + 1] = -spectrum[2 * j + 1];
    }

    performFft (*setup, spectrum, synthesis.data(), fftWork.data(), FftDirection::inverse);

    for (int j = 0; j < fftSize; ++j)
        outputRing[((readIndex + j) & ringMask)] += synthesis[2 * j] * normalisation * (window[j] * 0.5f);
}

float StftProcessor::processSample (float input, bool& frameReady, bool skipSynthesis) noexcept
{
    // Synthesis runs one call late so the owner can edit spectrum 0 in between. A skipped
    // synthesis stays pending, and a new hop overwrites spectrum 0 before it runs.
    if (synthesisPending && ! skipSynthesis)
    {
        synthesise();
        synthesisPending = false;
    }

    auto& slot = outputRing[readIndex];
    const float result = slot;
    // Each slot is cleared once read, so frames added later accumulate onto zero.
    slot = 0.0f;
    readIndex = (readIndex + 1) & ringMask;
    frameReady = false;

    inputRing[writeIndex] = input;
    writeIndex = (writeIndex + 1) & ringMask;

    if (++hopCounter >= hopSize)
    {
        windowInputInto (writeIndex - fftSize, transformInput.data());
        performFft (*setup, transformInput.data(), spectra[0].data(), fftWork.data(), FftDirection::forward);
        frameReady = true;
        synthesisPending = true;
        hopCounter = 0;
    }

    return result;
}

float StftProcessor::exchangeSample (float input) noexcept
{
    auto& slot = outputRing[readIndex];
    const float result = slot;
    slot = 0.0f;
    readIndex = (readIndex + 1) & ringMask;

    inputRing[writeIndex] = input;
    writeIndex = (writeIndex + 1) & ringMask;
    return result;
}

void StftProcessor::addToOutput (const float* samples, int count, int offset) noexcept
{
    // A cap of 2N, the ring size, keeps any slot from being added to twice in one call.
    count = std::min (count, ringMask + 1);
    for (int i = 0; i < count; ++i)
        outputRing[((readIndex + offset + i) & ringMask)] += samples[i];
}

float* StftProcessor::analyseExtraInput (int spectrumIndex, int delay) noexcept
{
    auto* const spectrum = spectra[spectrumIndex].data();
    windowInputInto (writeIndex + delay - fftSize, transformInput.data());
    performFft (*setup, transformInput.data(), spectrum, fftWork.data(), FftDirection::forward);
    std::fill (spectrum + fftSize, spectrum + 2 * fftSize, 0.0f);
    return spectrum;
}

void StftProcessor::reset() noexcept
{
    // Spectra 1 to 3 and the synthesis buffer keep their contents.
    writeIndex = 0;
    readIndex = 0;
    synthesisPending = false;
    inputRing.clear();
    outputRing.clear();
    transformInput.clear();
    spectra[0].clear();
    scratch.clear();
}
} // namespace tarvex
