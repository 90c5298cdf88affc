#include "DataModelSixBandSplitDevice.h"

#include "units/filters/SynthSixBandSplitDevice.h"

namespace tarvex
{
DataModelSixBandSplitDevice::DataModelSixBandSplitDevice (int typeId, const juce::ValueTree& source)
    : DataModelBandSplitDevice (typeId, source)
{
}

void DataModelSixBandSplitDevice::createParameters()
{
    struct Crossover
    {
        const char* key;
        float defaultHz;
        const char* name;
    };

    static constexpr Crossover table[numCrossovers] { { "crossfreqlow", 200.0f, "Low" },
                                                      { "crossfreqlowmid", 500.0f, "Low Mid" },
                                                      { "crossfreqhimid", 1000.0f, "High Mid" },
                                                      { "crossfreqlowhi", 3000.0f, "Low High" },
                                                      { "crossfreqhihi", 6000.0f, "High High" } };

    for (size_t i = 0; i < crossovers.size(); ++i)
        crossovers[i] = addCrossover (table[i].key, table[i].defaultHz, table[i].name);

    addLinearPhaseSwitch();
}

std::unique_ptr<SynthUnitBase> DataModelSixBandSplitDevice::createSynthUnit()
{
    return std::make_unique<SynthSixBandSplitDevice> (*this);
}
} // namespace tarvex
