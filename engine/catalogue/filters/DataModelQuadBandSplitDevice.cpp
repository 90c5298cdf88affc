/*
 * Declares the four-band splitter's three crossover frequencies through its indexed base and
 * creates its runtime unit.
 */
#include "DataModelQuadBandSplitDevice.h"

#include "units/filters/SynthQuadBandSplitDevice.h"

namespace tarvex
{
DataModelQuadBandSplitDevice::DataModelQuadBandSplitDevice (int typeId, const juce::ValueTree& source)
    : DataModelIndexedBandSplitDevice (typeId, source)
{
}

void DataModelQuadBandSplitDevice::createParameters()
{
    // Three entries, one per crossover the base's template argument holds. The defaults 200, 1000
    // and 4000 Hz start in ascending order.
    addCrossovers ({ { { "crossfreqlow", 200.0f, "Low" },
                       { "crossfreqmid", 1000.0f, "Mid" },
                       { "crossfreqhi", 4000.0f, "High" } } });
}

std::unique_ptr<SynthUnitBase> DataModelQuadBandSplitDevice::createSynthUnit()
{
    return std::make_unique<SynthQuadBandSplitDevice> (*this);
}
} // namespace tarvex
