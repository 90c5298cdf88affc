#include "ImpulseResponsePreparation.h"

#include "SampleFileReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <optional>

namespace tarvex::ConvolutionDataManager
{
namespace
{
    // Frames between two looks at the stop request in the long loops: about a millisecond of work,
    // which a machine loaded many times over stretches to tens.
    constexpr int framesPerStopCheck = 1 << 14;

    // In pieces, so that a stop is noticed within one; the resampler carries its state from piece
    // to piece, so the result is that of one pass over the whole.
    bool resample (const juce::AudioBuffer<float>& file, int numChannels, int numFrames, double ratio, double engineRate,
                   int outputFrames, AlignedAudioBuffer& out, const std::function<bool()>& shouldStop)
    {
        // The source only reads the file's samples: no copy of them is made.
        juce::AudioBuffer<float> source (const_cast<float* const*> (file.getArrayOfReadPointers()), numChannels, numFrames);
        juce::ResamplingAudioSource resampler (new juce::MemoryAudioSource (source, false), true, numChannels);
        resampler.setResamplingRatio (ratio > 0.0 ? ratio : 0.0);
        resampler.prepareToPlay (std::min (outputFrames, framesPerStopCheck), engineRate);

        out.allocate (numChannels, outputFrames, AlignedMemory::Contents::uninitialised);
        for (int done = 0; done < outputFrames; done += framesPerStopCheck)
        {
            if (shouldStop())
                return false;

            const juce::AudioSourceChannelInfo piece (&out, done, std::min (framesPerStopCheck, outputFrames - done));
            resampler.getNextAudioBlock (piece);
        }

        return true;
    }

    // None when stopped.
    std::optional<float> normalisingGain (const juce::AudioBuffer<float>& audio, int frames, double engineRate, bool peak,
                                          const std::function<bool()>& shouldStop)
    {
        const int channels = audio.getNumChannels();

        if (peak)
        {
            float largest = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                largest = std::max (largest, audio.getMagnitude (ch, 0, frames));
            return largest > 0.0f ? 0.03125f / largest : 1.0f;
        }

        // The loudest 10 ms of the response, in energy summed over the channels.
        const int window = (int) (engineRate * 0.01);
        double running = 0.0, loudest = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            if (i % framesPerStopCheck == 0 && shouldStop())
                return std::nullopt;

            for (int ch = 0; ch < channels; ++ch)
                running += (double) audio.getSample (ch, i) * (double) audio.getSample (ch, i);
            if (window > 0 && i >= window)
                for (int ch = 0; ch < channels; ++ch)
                    running -= (double) audio.getSample (ch, i - window) * (double) audio.getSample (ch, i - window);
            loudest = std::max (loudest, running);
        }

        const double level = window > 0 ? std::sqrt (loudest / ((double) window * channels)) : 0.0;
        return level > 1e-7 ? (float) ((double) 0.01f / level) : 1.0f;
    }
} // namespace

PreparedImpulseResponse prepareImpulseResponse (const juce::AudioBuffer<float>& file, int numFrames, double fileRate,
                                                const ImpulseResponseSettings& settings,
                                                const std::function<bool()>& shouldStop)
{
    PreparedImpulseResponse result;
    const double rate = settings.engineSampleRate;
    const int channels = std::min (2, file.getNumChannels());
    numFrames = std::min (numFrames, file.getNumSamples());

    if (! (rate > 0.0) || channels < 1 || numFrames < 1)
        return result;

    const auto maxFrames = (juce::int64) std::ceil (rate * SampleFileManager::maxSampleSeconds);
    float rateGain = 1.0f;

    if (fileRate != rate)
    {
        const double ratio = fileRate / rate;
        const auto converted = (juce::int64) ((double) numFrames / ratio);
        result.frames = (int) std::min (converted, maxFrames);
        if (result.frames < 1)
            return result; // nothing survives the conversion

        if (! resample (file, channels, numFrames, ratio, rate, result.frames, result.audio, shouldStop))
            return {};
        rateGain = (float) ratio;
    }
    else
    {
        result.frames = (int) std::min ((juce::int64) numFrames, maxFrames);
        // In pieces as well: the copy is what brings the new pages in, which a loaded machine can
        // stretch to most of a second for a long response.
        result.audio.allocate (channels, result.frames, AlignedMemory::Contents::uninitialised);
        for (int done = 0; done < result.frames; done += framesPerStopCheck)
        {
            if (shouldStop())
                return {};

            const int count = std::min (framesPerStopCheck, result.frames - done);
            for (int ch = 0; ch < channels; ++ch)
                result.audio.copyFrom (ch, done, file, ch, done, count);
        }
    }

    auto& audio = result.audio;
    const int frames = result.frames;

    // Each pass over a long response at a high rate takes tens of milliseconds: the stop request
    // is looked at between them.
    if (settings.normalise)
    {
        const auto gain = normalisingGain (audio, frames, rate, settings.peakNormalise, shouldStop);
        if (! gain.has_value() || shouldStop())
            return {};
        if (*gain != 1.0f)
            audio.applyGain (0, frames, *gain);
    }

    if (rateGain != 1.0f)
    {
        if (shouldStop())
            return {};
        audio.applyGain (0, frames, rateGain);
    }

    if (settings.reverse)
    {
        if (shouldStop())
            return {};
        audio.reverse (0, frames);
    }

    if (settings.startFraction > 1e-8f)
    {
        const int b = juce::jlimit (0, frames - 1, juce::roundToInt ((double) (frames - 1) * settings.startFraction));
        result.start = b;
        if (b > 0)
        {
            const int fade = std::min (frames - b, juce::roundToInt (rate * 0.01));
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                for (int i = 0; i < fade; ++i)
                    audio.setSample (ch, b + i, audio.getSample (ch, b + i) * (float) i / (float) fade);
        }
    }

    // Finite samples near the float range overflow under the rate and normalising gains; the
    // convolvers must never get infinity or NaN.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        if (shouldStop())
            return {};

        auto* samples = audio.getWritePointer (ch);
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    result.ok = frames - result.start > 0;
    return result;
}
} // namespace tarvex::ConvolutionDataManager
