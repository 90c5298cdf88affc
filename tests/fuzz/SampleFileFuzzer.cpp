// Any bytes as a sample file: the loader checks the header's claims and decodes the audio into
// finite samples, and the overview is built from them.

#include "ShortSampleDecoding.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto sample = quorvane::fuzz::decodeShortSample (data, size, 1 << 14);
    if (! sample)
        return 0;

    const auto& audio = sample->audio;
    const int length = sample->properties.length;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < length; ++i)
            if (! std::isfinite (audio.getSample (channel, i)))
                std::abort();

    juce::AudioBuffer<float> overview (audio.getNumChannels(), 512);
    overview.clear();
    tarvex::SampleFileManager::buildSampleOverview (audio, length, overview);
    return 0;
}
