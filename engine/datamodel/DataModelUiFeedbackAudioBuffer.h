#pragma once

#include "DataModelUiFeedbackBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
// A ring of recent audio for display. Its writer fills it without any lock, frame by frame, so a
// reader sees samples as they are written.
class DataModelUiFeedbackAudioBuffer : public DataModelUiFeedbackBase
{
public:
    // The size is rounded up to a power of two.
    DataModelUiFeedbackAudioBuffer (const juce::Identifier& tag, int channels, int size);

    // Writes one sample per channel at the write position and advances it, wrapping at the end.
    void writeFrame (const float* channelValues) noexcept;

    int getNumChannels() const noexcept { return channels; }
    int getSize() const noexcept { return size; }
    int getMask() const noexcept { return mask; }
    int getWritePosition() const noexcept { return writePosition.load (std::memory_order_relaxed); }
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

private:
    const int size, mask, channels;
    std::atomic<int> writePosition { 0 };
    juce::AudioBuffer<float> buffer;
};
} // namespace tarvex
