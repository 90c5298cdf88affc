#pragma once

#include "datamodel/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
// The display ring a modulation source keeps in its document object for the editor: one channel
// of recent output, written by the displayed voice on the audio thread without a lock, never
// stored in the document. No engine code reads it back.
struct SourceDisplayHistory
{
    static constexpr int size = 16384;

    SourceDisplayHistory() { buffer.clear(); }

    // Writes at the write index and advances it, wrapping at the end.
    void write (float value) noexcept
    {
        const int index = juce::isPositiveAndBelow (writeIndex.get(), size) ? writeIndex.get() : 0;
        buffer.getWritePointer (0)[index] = value; // also marks the buffer as not clear
        writeIndex = index + 1 < size ? index + 1 : 0;
    }

    juce::AudioBuffer<float> buffer { 1, size };
    RelaxedAtomic<int> writeIndex { 0 };
};
} // namespace tarvex
