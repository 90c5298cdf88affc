#pragma once

#include "AlignedBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tarvex
{
// A juce::AudioBuffer whose channels lie in an AlignedBuffer of its own, for long audio such as a
// decoded file or a prepared impulse response: it is then mapped from the system and goes back
// there once freed (see AlignedMemory), where the allocator would keep it resident for reuse.
// setSize() would leave that storage for the buffer's own allocation: use allocate() instead.
class AlignedAudioBuffer : public juce::AudioBuffer<float>
{
public:
    // Replaces the contents with numChannels channels of numFrames, cleared or left as they come.
    void allocate (int numChannels, int numFrames, AlignedMemory::Contents contents)
    {
        AlignedBuffer<float> fresh;
        const auto total = (std::size_t) std::max (0, numChannels) * (std::size_t) std::max (0, numFrames);
        if (contents == AlignedMemory::Contents::zeroed)
            fresh.allocate (total);
        else
            fresh.allocateUninitialised (total);

        std::vector<float*> channels ((std::size_t) std::max (1, numChannels), fresh.data()); // never an empty list
        for (std::size_t ch = 0; ch < channels.size(); ++ch)
            channels[ch] = fresh.data() + ch * (std::size_t) std::max (0, numFrames);

        setDataToReferTo (channels.data(), std::max (0, numChannels), std::max (0, numFrames));
        samples = std::move (fresh);
    }

private:
    AlignedBuffer<float> samples;
};
} // namespace tarvex
