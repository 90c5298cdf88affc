#pragma once

#include "units/dsp/AlignedBuffer.h"
#include "units/dsp/FftSetup.h"

namespace tarvex
{
// A stereo Hann-windowed analyser for displays: every hop it real-transforms the last N left and
// right samples. The spectra are in the real transform's packed layout (pair 0 = DC and
// Nyquist, pairs 1 .. N/2-1 = bins); magnitudes times getWindowGain() are amplitudes.
class SpectrumAnalyzer
{
public:
    SpectrumAnalyzer() = default;

    // Allocates when the size changes; then clears the history. fftSize is a power of two of
    // at least 32.
    void prepare (int fftSize, int hopSize);

    // Returns true when the sample completed a hop and both spectra are new.
    bool pushSample (float left, float right) noexcept;

    int getFftSize() const noexcept { return fftSize; }
    int getHopPosition() const noexcept { return hopCounter; } // samples since the last frame
    float getWindowGain() const noexcept { return windowGain; }
    const float* getLeftSpectrum() const noexcept { return leftSpectrum.data(); }
    const float* getRightSpectrum() const noexcept { return rightSpectrum.data(); }

private:
    void analyse (const AlignedBuffer<float>& ring, AlignedBuffer<float>& spectrum) noexcept;

    int fftSize = 0, hopSize = 0;
    FftSetupPtr setup;
    AlignedBuffer<float> leftRing, rightRing, work;
    AlignedBuffer<float> leftSpectrum, rightSpectrum;
    AlignedBuffer<float> window;
    float windowGain = 0.0f;
    int ringMask = 0, writeIndex = 0, hopCounter = 0;
};
} // namespace tarvex
