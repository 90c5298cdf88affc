#pragma once

#include "DataModelBandSplitDevice.h"

#include <array>

namespace tarvex
{
// A band split of independent crossovers addressed by index, lowest first; the type names them in
// its createParameters, in one table.
template <int crossoverCount>
class DataModelIndexedBandSplitDevice : public DataModelBandSplitDevice
{
public:
    static constexpr int numCrossovers = crossoverCount;

    // Lowest first.
    DataModelFrequencyModTarget& getCrossover (int index) const noexcept { return *crossovers[(size_t) index]; }

protected:
    struct Crossover
    {
        const char* key;
        float defaultHz;
        const char* name;
    };

    using DataModelBandSplitDevice::DataModelBandSplitDevice;

    // The crossovers in this order, then the linear-phase switch.
    void addCrossovers (const std::array<Crossover, numCrossovers>& table)
    {
        for (size_t i = 0; i < crossovers.size(); ++i)
            crossovers[i] = addCrossover (table[i].key, table[i].defaultHz, table[i].name);

        addLinearPhaseSwitch();
    }

private:
    std::array<std::unique_ptr<DataModelFrequencyModTarget>, numCrossovers> crossovers;
};
} // namespace tarvex
