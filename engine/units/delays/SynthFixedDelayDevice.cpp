/*
 * Whole-sample stereo delay line: update turns the committed time into a sample count, and process
 * writes the input into a ring buffer and reads it back that many samples behind.
 */
#include "SynthFixedDelayDevice.h"

#include "catalogue/delays/DataModelFixedDelayDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthFixedDelayDevice::SynthFixedDelayDevice (DataModelFixedDelayDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      on (device.getOn().committedValue),
      delayMs (device.getDelayTime().committedValue)
{
    installDirectProcessCommand (*this);
}

void SynthFixedDelayDevice::prepare (double engineRate)
{
    // One second plus a margin: 49024 samples at 48000 Hz. The buffer is resized only when this
    // length changes.
    const int length = static_cast<int> (engineRate + 1024.0);

    if (buffer.getNumSamples() != length || buffer.getNumChannels() != 2)
        buffer.setSize (2, length);

    left = buffer.getWritePointer (0);
    right = buffer.getWritePointer (1);
    resetState();
}

void SynthFixedDelayDevice::resetState()
{
    buffer.setNotClear(); // written through raw pointers, which the buffer never sees
    buffer.clear();
    writeIndex = 0;
}

void SynthFixedDelayDevice::update()
{
    const int length = buffer.getNumSamples();
    // 250 ms at 48000 Hz gives 12000 samples; with on off the delay is 0.
    const int delay = on ? juce::roundToInt (delayMs.get() * 0.001 * context->engineRate) : 0;

    // The committed time is at most 1000 ms; the limit keeps a read inside the buffer whatever
    // the rate.
    delaySamples = juce::jlimit (0, juce::jmax (length - 1, 0), delay);
}

void SynthFixedDelayDevice::process()
{
    if (left == nullptr)
        return;

    // Written before the read, so a delay of 0 returns this same input sample.
    left[writeIndex] = inputLeft[0];
    right[writeIndex] = inputRight[0];

    int readIndex = writeIndex - delaySamples;

    if (readIndex < 0)
        readIndex += buffer.getNumSamples();

    outputLeft[0] = left[readIndex];
    outputRight[0] = right[readIndex];

    if (++writeIndex >= buffer.getNumSamples())
        writeIndex = 0;

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
