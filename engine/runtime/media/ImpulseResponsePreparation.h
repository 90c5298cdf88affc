#pragma once

#include "units/dsp/AlignedAudioBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace tarvex::ConvolutionDataManager
{
// How a response file is turned into what the convolvers get.
struct ImpulseResponseSettings
{
    double engineSampleRate = 0.0;
    bool reverse = false;
    bool normalise = false;
    bool peakNormalise = false; // with normalise: peak instead of windowed RMS
    float startFraction = 0.0f; // share of the response skipped at its start
};

struct PreparedImpulseResponse
{
    AlignedAudioBuffer audio;       // one or two channels at the engine rate
    int start = 0;                  // first frame handed to the convolvers
    int frames = 0;                 // frames of audio in use; the convolvers get frames - start
    bool ok = false;                // false when nothing is left to convolve with, or when stopped
};

// Converts a decoded file (at fileRate) to the engine rate, limits it to 60 s, normalises,
// reverses and trims it with a fade-in from silence. Allocates; for the convolution thread.
// shouldStop is asked between the steps and within the long loops; once it answers true the work
// is dropped and the result is not ok.
PreparedImpulseResponse prepareImpulseResponse (const juce::AudioBuffer<float>& file, int numFrames, double fileRate,
                                                const ImpulseResponseSettings& settings,
                                                const std::function<bool()>& shouldStop = [] { return false; });
} // namespace tarvex::ConvolutionDataManager
