/*
 * Lines input 1 up with the reference on input 2 and delays the aligned, dry and reference paths
 * together. prepare reserves the aligner for both grain lengths, sizes every line for the longer
 * latency, and marks the size as unset. update then calls setUp for the committed size, which
 * prepares the aligner and sets the three delays. process runs the aligner, then the delays, then
 * the mix.
 */
#include "SynthPhaseAlignDevice.h"

#include "catalogue/pitch/DataModelPhaseAlignDevice.h"
#include "runtime/EngineContext.h"

namespace tarvex
{
SynthPhaseAlignDevice::SynthPhaseAlignDevice (DataModelPhaseAlignDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      referenceGain (*this, device.getReferenceGain()),
      wetSmoother (0, nullptr),
      referenceGainSmoother (0, &referenceGain.value, referenceGain.value),
      on (device.getOn().committedValue),
      analysisSize (device.getAnalysisSize().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (referenceGainSmoother);
}

void SynthPhaseAlignDevice::prepare (double engineRate)
{
    SynthDeviceBase::prepare (engineRate);
    preparedRate = engineRate;

    aligner.reserve (grainLengthFor (0, engineRate), grainLengthFor (1, engineRate));

    // Room for the longer analysis size first, so that switching never grows a line.
    input1Delay.setDelay (0, latencySamplesFor (1, engineRate));
    input2Delay.setDelay (0, latencySamplesFor (1, engineRate));
    alignedDelay.setDelay (grainLengthFor (0, engineRate), latencySamplesFor (1, engineRate));

    // −1 matches neither size, so the first update after prepare always calls setUp.
    preparedSize = -1; // the next update sets up the committed size
}

void SynthPhaseAlignDevice::setUp (int size) noexcept
{
    preparedSize = size;
    const int a = grainLengthFor (size, preparedRate);
    const int c = latencySamplesFor (size, preparedRate);

    aligner.prepare (a);
    input1Delay.setDelay (0, c);
    input2Delay.setDelay (0, c);
    alignedDelay.setDelay (a, c);
}

void SynthPhaseAlignDevice::resetState()
{
    if (preparedRate <= 0.0)
        return;

    // Re-preparing at the current grain length clears the aligner without switching size.
    aligner.prepare (aligner.getGrainLength());
    for (auto* line : { &input1Delay, &alignedDelay, &input2Delay })
        line->clear();
}

void SynthPhaseAlignDevice::update()
{
    // Any nonzero "ffts" selects size 1.
    const int size = analysisSize != 0 ? 1 : 0;
    if (preparedRate > 0.0 && size != preparedSize)
        setUp (size);
}

void SynthPhaseAlignDevice::process()
{
    const float w = wetSmoother.stepTowards (on ? 1.0f : 0.0f);
    const float g = referenceGainSmoother.step();

    float in1L = inputLeft[0], in1R = inputRight[0];
    float in2L = inputLeft[1], in2R = inputRight[1];

    float alignedL, alignedR;
    aligner.process (in1L, in1R, in2L, in2R, alignedL, alignedR);

    input1Delay.process (in1L, in1R);
    input2Delay.process (in2L, in2R);
    alignedDelay.process (alignedL, alignedR);

    // in2 is added at gain g regardless of "on", so the reference stays audible with the device
    // off.
    outputLeft[0] = in1L + w * (alignedL - in1L) + g * in2L;
    outputRight[0] = in1R + w * (alignedR - in1R) + g * in2R;
    inputLeft[0] = inputRight[0] = 0.0f;
    inputLeft[1] = inputRight[1] = 0.0f;
}
} // namespace tarvex
