/*
 * Sizes the stereo storage that the line's raw left and right pointers address, and clears it on
 * every resize and on every change of stereo mode, so repeats written in one mode never play back
 * in the other.
 */
#include "TapeDelayLine.h"

namespace tarvex
{
void TapeDelayLine::setLength (int numSamples)
{
    numSamples = juce::jmax (numSamples, 4);

    // setSize may move the samples, so the raw pointers are taken again only here; an unchanged
    // two-channel length keeps them as they are.
    if (numSamples != length || storage.getNumChannels() != 2)
    {
        storage.setSize (2, numSamples);
        leftLine = storage.getWritePointer (0);
        rightLine = storage.getWritePointer (1);
        length = numSamples;
    }

    clear();
}

void TapeDelayLine::clear() noexcept
{
    storage.setNotClear(); // written through raw pointers, which the buffer never sees
    storage.clear();
    writeIndex = 0;
}

void TapeDelayLine::followStereoMode (int stereoMode) noexcept
{
    if (stereoMode == lastStereoMode)
        return;

    clear();
    pingPong = stereoMode > 0;
    lastStereoMode = stereoMode;
}
} // namespace tarvex
