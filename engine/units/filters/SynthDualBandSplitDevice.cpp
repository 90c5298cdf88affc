/*
 * Splits port 0 into a low and a high band at a crossover smoothed once per sample. The split goes
 * through the base's linear-phase path or through its single crossover splitter. The input is then
 * cleared for the next sample.
 */
#include "SynthDualBandSplitDevice.h"

#include "catalogue/filters/DataModelDualBandSplitDevice.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthDualBandSplitDevice::SynthDualBandSplitDevice (DataModelDualBandSplitDevice& device)
    : SynthBandSplitDeviceBase (device, 2, 1),
      crossover (*this, device.getCrossover()),
      crossoverSmoother (0, &crossover.value, crossover.value)
{
    addSmoother (crossoverSmoother);
    installDirectProcessCommand (*this);
}

void SynthDualBandSplitDevice::process()
{
    // The smoother steps on both paths, so a switch of path finds it current.
    const float frequency = crossoverSmoother.step();

    if (linearPhase)
    {
        processLinearPhase (&frequency);
    }
    else
    {
        auto& splitter = splitters[0];
        splitter.setCutoff (frequency);
        splitter.splitStereo (inputLeft[0], inputRight[0], outputLeft[0], outputRight[0], outputLeft[1], outputRight[1]);
    }

    clearInput();
}
} // namespace tarvex
