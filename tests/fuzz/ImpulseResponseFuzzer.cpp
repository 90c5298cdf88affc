// Any bytes as an impulse-response file: read as the sample loader reads it, then prepared for the
// convolvers as IR Verb asks, at other rates, normalised, reversed and trimmed. What the convolvers
// get must be finite and lie within the prepared audio.

#include "ShortSampleDecoding.h"

#include "runtime/media/ImpulseResponsePreparation.h"

#include <cmath>

namespace
{
namespace ir = tarvex::ConvolutionDataManager;

// Rate conversion makes a short file long when it claims a low rate: the input is cut so that no
// preparation makes more than this many frames.
constexpr double preparedFramesLimit = 1 << 15;

const ir::ImpulseResponseSettings settingsToTry[] = {
    { .engineSampleRate = 48000.0 },
    { .engineSampleRate = 44100.5, .reverse = true, .normalise = true, .startFraction = 0.5f },
    { .engineSampleRate = 96000.0, .normalise = true, .peakNormalise = true, .startFraction = 1.0f },
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto sample = quorvane::fuzz::decodeShortSample (data, size, 1 << 13);
    if (! sample)
        return 0;

    const auto& file = sample->properties;
    for (const auto& settings : settingsToTry)
    {
        const double framesPerFileFrame = settings.engineSampleRate / file.sampleRate;
        const int frames = (int) std::min ((double) file.length, std::floor (preparedFramesLimit / framesPerFileFrame));

        const auto prepared = ir::prepareImpulseResponse (sample->audio, frames, file.sampleRate, settings);
        if (! prepared.ok)
            continue;

        const auto& audio = prepared.audio;
        if (prepared.start < 0 || prepared.start >= prepared.frames || prepared.frames > audio.getNumSamples())
            std::abort();

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < prepared.frames; ++i)
                if (! std::isfinite (audio.getSample (channel, i)))
                    std::abort();
    }
    return 0;
}
