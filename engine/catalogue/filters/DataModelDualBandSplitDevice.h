#pragma once

#include "DataModelBandSplitDevice.h"

namespace tarvex
{
// "2 Band Split": low band on output port 0, high band on port 1, crossing at "crossfreq".
class DataModelDualBandSplitDevice final : public DataModelBandSplitDevice
{
public:
    DataModelDualBandSplitDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFrequencyModTarget& getCrossover() const noexcept { return *crossover; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFrequencyModTarget> crossover; // "crossfreq", 500 Hz
};
} // namespace tarvex
