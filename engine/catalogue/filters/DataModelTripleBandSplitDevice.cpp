/*
 * Declares the three-band splitter's two crossovers and its linear-phase switch, then creates its
 * runtime unit.
 */
#include "DataModelTripleBandSplitDevice.h"

#include "units/filters/SynthTripleBandSplitDevice.h"

namespace tarvex
{
DataModelTripleBandSplitDevice::DataModelTripleBandSplitDevice (int typeId, const juce::ValueTree& source)
    : DataModelBandSplitDevice (typeId, source)
{
}

void DataModelTripleBandSplitDevice::createParameters()
{
    // The defaults of 500 Hz and 4000 Hz start in order. The switch is added after both
    // crossovers.
    lowCrossover = addCrossover ("crossfreqlow", 500.0f, "Low");
    highCrossover = addCrossover ("crossfreqhi", 4000.0f, "High");
    addLinearPhaseSwitch();
}

std::unique_ptr<SynthUnitBase> DataModelTripleBandSplitDevice::createSynthUnit()
{
    return std::make_unique<SynthTripleBandSplitDevice> (*this);
}
} // namespace tarvex
