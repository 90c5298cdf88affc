#pragma once

#include "DataModelBandSplitDevice.h"

#include <array>

namespace tarvex
{
// "4 Band Split": low, low mid, high mid and high on output ports 0 to 3, crossing at "crossfreqlow",
// "crossfreqmid" and "crossfreqhi". The crossovers are independent; the runtime unit decides what
// crossed ones mean.
class DataModelQuadBandSplitDevice final : public DataModelBandSplitDevice
{
public:
    static constexpr int numCrossovers = 3;

    DataModelQuadBandSplitDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // Lowest first.
    DataModelFrequencyModTarget& getCrossover (int index) const noexcept { return *crossovers[(size_t) index]; }

protected:
    void createParameters() override;

private:
    std::array<std::unique_ptr<DataModelFrequencyModTarget>, numCrossovers> crossovers;
};
} // namespace tarvex
