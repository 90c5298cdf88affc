/*
 * Declares the six-band splitter's five crossover frequencies through its indexed base and creates
 * its runtime unit.
 */
#include "DataModelSixBandSplitDevice.h"

#include "units/filters/SynthSixBandSplitDevice.h"

namespace tarvex
{
DataModelSixBandSplitDevice::DataModelSixBandSplitDevice (int typeId, const juce::ValueTree& source)
    : DataModelIndexedBandSplitDevice (typeId, source)
{
}

void DataModelSixBandSplitDevice::createParameters()
{
    // Five entries, one per crossover the base's template argument holds. The defaults 200, 500,
    // 1000, 3000 and 6000 Hz start in ascending order, lowest first.
    addCrossovers ({ { { "crossfreqlow", 200.0f, "Low" },
                       { "crossfreqlowmid", 500.0f, "Low Mid" },
                       { "crossfreqhimid", 1000.0f, "High Mid" },
                       { "crossfreqlowhi", 3000.0f, "Low High" },
                       { "crossfreqhihi", 6000.0f, "High High" } } });
}

std::unique_ptr<SynthUnitBase> DataModelSixBandSplitDevice::createSynthUnit()
{
    return std::make_unique<SynthSixBandSplitDevice> (*this);
}
} // namespace tarvex
