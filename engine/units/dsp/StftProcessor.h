#pragma once

#include "units/dsp/AlignedBuffer.h"
#include "units/dsp/FftSetup.h"

namespace tarvex
{
// A Hann-windowed short-time Fourier engine with overlap-add resynthesis, one sample in and one
// out. Every hop the last N inputs are transformed into spectrum 0 and processSample reports a
// frame; the owner may edit spectrum 0 before the next call, which mirrors bins 1 .. N/2-1 into
// the upper half and resynthesises it. With hop N/4 an unedited spectrum gives the input back,
// delayed by exactly N samples.
//
// Complex data are interleaved (re, im) pairs of N complex values. Owners may run extra
// transforms with getSetup(), the spectra, the scratch frame and the two work buffers
// (getTransformInput() and getFftWork(), the latter the FFT's own scratch).
class StftProcessor
{
public:
    static constexpr int maxSpectra = 4;

    // Allocates everything; numSpectra is limited to 1 .. 4. fftSize is a supported complex size.
    StftProcessor (int fftSize, int hopSize, int numSpectra);

    float processSample (float input, bool& frameReady, bool skipSynthesis) noexcept;

    // Windows the N inputs ending `delay` samples after the newest one (delay <= 0 looks back),
    // transforms them into the given spectrum, clears its bins N/2 .. N-1 and returns it.
    float* analyseExtraInput (int spectrumIndex, int delay) noexcept;

    // Positions 0, pending frame dropped; rings, transform input, spectrum 0 and the scratch
    // frame cleared. The hop counter keeps its count.
    void reset() noexcept;

    int getFftSize() const noexcept { return fftSize; }
    int getHopSize() const noexcept { return hopSize; }
    int getNumSpectra() const noexcept { return numSpectra; }
    const FftSetup& getSetup() const noexcept { return *setup; }

    float* getSpectrum (int index) noexcept { return spectra[index].data(); }
    float* getScratch() noexcept { return scratch.data(); }
    float* getTransformInput() noexcept { return transformInput.data(); }
    float* getFftWork() noexcept { return fftWork.data(); }
    const float* getWindow() const noexcept { return window.data(); }

    // For owners that place their own frames: the synthesis buffer (interleaved, N complex
    // values), the scale that makes overlapped Hann frames of hop N/4 sum to unit gain, one
    // sample through the rings without any frame processing (returns the output slot at the read
    // position and clears it), and an overlap-add of `count` samples (at most 2N) into the output
    // ring, starting `offset` slots after the read position.
    float* getSynthesis() noexcept { return synthesis.data(); }
    float getNormalisation() const noexcept { return normalisation; }
    float exchangeSample (float input) noexcept;
    void addToOutput (const float* samples, int count, int offset) noexcept;

private:
    void windowInputInto (int firstSample, float* target) noexcept;
    void synthesise() noexcept;

    int fftSize, hopSize, numSpectra;
    FftSetupPtr setup;
    AlignedBuffer<float> inputRing, outputRing;
    AlignedBuffer<float> transformInput, fftWork;
    AlignedBuffer<float> spectra[maxSpectra];
    AlignedBuffer<float> scratch, synthesis, window;
    float normalisation = 0.0f;
    int ringMask;
    int writeIndex = 0, readIndex = 0, hopCounter = 0;
    bool synthesisPending = false;
};
} // namespace tarvex
