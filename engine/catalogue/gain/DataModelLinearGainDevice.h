#pragma once

#include "datamodel/DataModelLinearGainModTarget.h"
#include "DataModelGainLawDevice.h"

namespace tarvex
{
// "Gain Lin": multiplies by a smoothed linear gain g, or 1 + g, 1 + 3g, 1 + 15g by the law. Its
// "on" and its law change only while the engine is silent.
class DataModelLinearGainDevice final : public DataModelGainLawDevice
{
public:
    DataModelLinearGainDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelLinearGainModTarget& getGain() const noexcept { return *gain; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelLinearGainModTarget> gain; // "gain", unity by default
};
} // namespace tarvex
