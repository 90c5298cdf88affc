/*
 * Registers the single "Mid" crossover at 500 Hz, then the linear-phase switch, and builds the
 * two-band runtime unit.
 */
#include "DataModelDualBandSplitDevice.h"

#include "units/filters/SynthDualBandSplitDevice.h"

namespace tarvex
{
DataModelDualBandSplitDevice::DataModelDualBandSplitDevice (int typeId, const juce::ValueTree& source)
    : DataModelBandSplitDevice (typeId, source)
{
}

void DataModelDualBandSplitDevice::createParameters()
{
    crossover = addCrossover ("crossfreq", 500.0f, "Mid");
    addLinearPhaseSwitch();
}

std::unique_ptr<SynthUnitBase> DataModelDualBandSplitDevice::createSynthUnit()
{
    return std::make_unique<SynthDualBandSplitDevice> (*this);
}
} // namespace tarvex
