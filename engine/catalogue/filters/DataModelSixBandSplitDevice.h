#pragma once

#include "DataModelIndexedBandSplitDevice.h"

namespace tarvex
{
// "6 Band Split": six bands on output ports 0 to 5, lowest first, crossing at five independent
// crossovers ("crossfreqlow", "crossfreqlowmid", "crossfreqhimid", "crossfreqlowhi",
// "crossfreqhihi").
class DataModelSixBandSplitDevice final : public DataModelIndexedBandSplitDevice<5>
{
public:
    DataModelSixBandSplitDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

protected:
    void createParameters() override;
};
} // namespace tarvex
