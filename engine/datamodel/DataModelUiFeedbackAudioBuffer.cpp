/*
 * A ring buffer of per-channel samples written one frame at a time.
 */
#include "DataModelUiFeedbackAudioBuffer.h"

namespace tarvex
{
// A size of 1000 becomes 1024 with mask 1023; zero or less becomes 1 with mask 0.
DataModelUiFeedbackAudioBuffer::DataModelUiFeedbackAudioBuffer (const juce::Identifier& tag, int channelsIn, int sizeIn)
    : DataModelUiFeedbackBase (tag),
      size (juce::nextPowerOfTwo (std::max (1, sizeIn))),
      mask (size - 1),
      channels (std::max (0, channelsIn)),
      buffer (channels, size)
{
    buffer.clear();
}

// channelValues must hold one value per channel.
void DataModelUiFeedbackAudioBuffer::writeFrame (const float* channelValues) noexcept
{
    const int position = writePosition.load (std::memory_order_relaxed);

    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, position, channelValues[c]); // also marks the buffer as not clear

    // Masking wraps 1023 + 1 back to 0.
    writePosition.store ((position + 1) & mask, std::memory_order_relaxed);
}
} // namespace tarvex
