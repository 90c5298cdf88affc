#pragma once

#include "units/dsp/FftSetup.h"

#include <vector>

namespace tarvex
{
// A single-channel phase-vocoder pitch shifter, one sample in and one out: Hann-windowed frames of
// N samples every N / oversampling, the true frequency of each bin estimated from its phase
// advance, bins moved to k x pitchFactor with their frequencies scaled, phases accumulated and
// the frames overlap-added. The output is the input delayed by N samples at pitch factor 1, at
// unit gain; getLatency() is the frame lag N - stepSize at which the first output appears.
//
// Everything, including an FFT setup for each power-of-two size up to the largest frame, is
// allocated at construction, so prepare may switch sizes on the audio thread.
class PhaseVocoderPitchShifter
{
public:
    explicit PhaseVocoderPitchShifter (int maxFrameSize = 8192);

    // frameSize: a power of two from 16 up to the maximum (others are rounded down into that
    // range); oversampling from 1 to frameSize / 4. Clears the history.
    void prepare (double sampleRate, int frameSize, int oversampling) noexcept;

    // pitchFactor takes effect at the next frame; it is kept within 1/4 .. 4.
    float process (float pitchFactor, float input) noexcept;

    int getFrameSize() const noexcept { return frameSize; }
    int getOversampling() const noexcept { return oversampling; }
    int getStepSize() const noexcept { return stepSize; }
    int getLatency() const noexcept { return latency; }

private:
    void processFrame (float pitchFactor) noexcept;

    const int maxFrameSize;
    std::vector<FftSetupPtr> setups; // index log2(N) - 4
    const FftSetup* setup = nullptr;

    std::vector<float> window, inFifo, outFifo, workspace, fftWork, lastPhase, sumPhase, outputAccumulator,
        analysisFrequency, analysisMagnitude, synthesisFrequency, synthesisMagnitude;

    int frameSize = 0, oversampling = 0, rover = 0, latency = 0, stepSize = 0, halfFrame = 0;
    double binFrequency = 0.0, expectedPhaseStep = 0.0;
    float outputScale = 0.0f;
};
} // namespace tarvex
