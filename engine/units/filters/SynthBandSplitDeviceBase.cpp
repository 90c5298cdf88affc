/*
 * Prepares both splitting paths and keeps the one that "lphase" selects running from a clean
 * state. prepare sets up the crossover tree and the linear-phase splitter with a rate-dependent
 * block size. It also gives each band a delay line that pads the splitter's latency. update checks
 * the committed switch once per block and clears the newly chosen path.
 */
#include "SynthBandSplitDeviceBase.h"

#include "catalogue/filters/DataModelBandSplitDevice.h"

namespace tarvex
{
SynthBandSplitDeviceBase::SynthBandSplitDeviceBase (DataModelBandSplitDevice& device, int numBands, int numCrossoverSplitters)
    : SynthDeviceBase (device, device.portMeters),
      splitters ((size_t) numCrossoverSplitters),
      linearPhaseSwitch (device.getLinearPhase().committedValue),
      linearPhaseSplitter (numBands),
      bandDelays ((size_t) numBands)
{
    // Each band goes to its own output port, so numBands may not exceed the port count.
    jassert (numBands <= numPorts);
}

void SynthBandSplitDeviceBase::prepare (double engineRate)
{
    sampleRate = engineRate;

    for (auto& splitter : splitters)
        splitter.prepare (engineRate);

    const int blockSize = LinearPhaseBandSplitter::blockSizeForRate (engineRate);
    linearPhaseSplitter.prepare (engineRate, blockSize);

    // The splitter delays every band by 2 x blockSize; the lines make up the rest of 48 ms.
    const int target = juce::roundToInt (engineRate * linearPhaseLatencySeconds);
    // At 48 kHz the target is round(48000 x 0.048) = 2304 samples. getLinearPhaseLatency adds the
    // first line's delay to the splitter's latency.
    for (auto& delay : bandDelays)
        delay.setDelay (linearPhaseSplitter.getLatency(), target);

    resetState();
}

int SynthBandSplitDeviceBase::getLinearPhaseLatency() const noexcept
{
    return linearPhaseSplitter.getLatency() + getBandDelay();
}

void SynthBandSplitDeviceBase::resetState()
{
    // Only the active path is cleared; the other one is cleared when the unit switches to it.
    if (linearPhase)
    {
        // Preparing again with the same rate and block size clears the splitter's history.
        linearPhaseSplitter.prepare (sampleRate, linearPhaseSplitter.getBlockSize());

        for (auto& delay : bandDelays)
            delay.clear();
    }
    else
    {
        for (auto& splitter : splitters)
            splitter.reset();
    }
}

void SynthBandSplitDeviceBase::update()
{
    if (linearPhaseSwitch != linearPhase)
    {
        // linearPhase is set before resetState, which reads it, so the path being cleared is the
        // one about to run.
        linearPhase = linearPhaseSwitch;
        resetState();
    }
}

void SynthBandSplitDeviceBase::processLinearPhase (const float* crossovers) noexcept
{
    // Every band is produced from input port 0; the delays then act on the band outputs in place.
    linearPhaseSplitter.process (inputLeft[0], inputRight[0], outputLeft.data(), outputRight.data(), crossovers);

    for (size_t band = 0; band < bandDelays.size(); ++band)
        bandDelays[band].process (outputLeft[band], outputRight[band]);
}
} // namespace tarvex
