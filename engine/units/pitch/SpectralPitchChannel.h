#pragma once

#include "units/dsp/StftProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace tarvex
{
// One channel of a phase-vocoder pitch shift by time stretch and resampling: every hop
// (N / 4 / k samples) the current frame is resynthesised with phases that continue the previous
// synthesis frame, resampled by the stretch e = N / 4 / hop, and overlap-added N / 4 samples
// apart in the output, which moves the pitch by k at unchanged duration. Each frame's centre lands
// N samples after the analysed frame's centre, so the channel delays by N (a frame stretched
// beyond N, for k below 1, lands later).
//
// Both frame sizes are allocated at reserve, so prepare may switch between them on the audio
// thread.
class SpectralPitchChannel
{
public:
    void reserve (int shortFrameSize, int longFrameSize);

    // Switches to one of the reserved sizes and clears the history.
    void prepare (int frameSize) noexcept;

    // Sets the hop for the ratio and restarts the hop count.
    void restartHop (float ratio) noexcept;

    float process (float input, float ratio) noexcept;

    int getFrameSize() const noexcept { return frameSize; }
    int getHop() const noexcept { return hop; }

private:
    void processFrame() noexcept;

    static int hopFor (int frameSize, float ratio) noexcept;

    std::array<std::unique_ptr<StftProcessor>, 2> processors; // short, long
    std::array<int, 2> reservedSizes {};
    StftProcessor* stft = nullptr;

    std::vector<float> copy, frame, resampled;
    juce::LagrangeInterpolator interpolator;

    int frameSize = 0, hop = 0, counter = 0;
};
} // namespace tarvex
