#pragma once

#include "DataModelIndexedBandSplitDevice.h"

namespace tarvex
{
// "4 Band Split": low, low mid, high mid and high on output ports 0 to 3, crossing at "crossfreqlow",
// "crossfreqmid" and "crossfreqhi". The crossovers are independent; the runtime unit decides what
// crossed ones mean.
class DataModelQuadBandSplitDevice final : public DataModelIndexedBandSplitDevice<3>
{
public:
    DataModelQuadBandSplitDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

protected:
    void createParameters() override;
};
} // namespace tarvex
