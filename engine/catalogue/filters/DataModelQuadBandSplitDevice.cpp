#include "DataModelQuadBandSplitDevice.h"

#include "units/filters/SynthQuadBandSplitDevice.h"

namespace tarvex
{
DataModelQuadBandSplitDevice::DataModelQuadBandSplitDevice (int typeId, const juce::ValueTree& source)
    : DataModelBandSplitDevice (typeId, source)
{
}

void DataModelQuadBandSplitDevice::createParameters()
{
    crossovers[0] = addCrossover ("crossfreqlow", 200.0f, "Low");
    crossovers[1] = addCrossover ("crossfreqmid", 1000.0f, "Mid");
    crossovers[2] = addCrossover ("crossfreqhi", 4000.0f, "High");
    addLinearPhaseSwitch();
}

std::unique_ptr<SynthUnitBase> DataModelQuadBandSplitDevice::createSynthUnit()
{
    return std::make_unique<SynthQuadBandSplitDevice> (*this);
}
} // namespace tarvex
