#pragma once

#include "DataModelBandSplitDevice.h"

#include <array>

namespace tarvex
{
// "6 Band Split": six bands on output ports 0 to 5, lowest first, crossing at five independent
// crossovers ("crossfreqlow", "crossfreqlowmid", "crossfreqhimid", "crossfreqlowhi",
// "crossfreqhihi").
class DataModelSixBandSplitDevice final : public DataModelBandSplitDevice
{
public:
    static constexpr int numCrossovers = 5;

    DataModelSixBandSplitDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // Lowest first.
    DataModelFrequencyModTarget& getCrossover (int index) const noexcept { return *crossovers[(size_t) index]; }

protected:
    void createParameters() override;

private:
    std::array<std::unique_ptr<DataModelFrequencyModTarget>, numCrossovers> crossovers;
};
} // namespace tarvex
