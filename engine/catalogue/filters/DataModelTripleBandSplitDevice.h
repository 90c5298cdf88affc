#pragma once

#include "DataModelBandSplitDevice.h"

namespace tarvex
{
// "3 Band Split": low, mid and high on output ports 0, 1, 2. The two crossovers are independent;
// the runtime unit decides what a high crossover below the low one means.
class DataModelTripleBandSplitDevice final : public DataModelBandSplitDevice
{
public:
    DataModelTripleBandSplitDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFrequencyModTarget& getLowCrossover() const noexcept { return *lowCrossover; }
    DataModelFrequencyModTarget& getHighCrossover() const noexcept { return *highCrossover; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFrequencyModTarget> lowCrossover;  // "crossfreqlow", 500 Hz
    std::unique_ptr<DataModelFrequencyModTarget> highCrossover; // "crossfreqhi", 4000 Hz
};
} // namespace tarvex
