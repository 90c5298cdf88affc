#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelLinearGainModTarget.h"

namespace tarvex
{
// "Tap Receive": outputs mix bus "tapidx" + 1 onto the grid with a smoothed gain and an optional DC
// blocker. Its "on" acts live: switching off glides the gain to 0.
class DataModelEnvelopeFollowerOutputDevice final : public DataModelDeviceBase
{
public:
    DataModelEnvelopeFollowerOutputDevice (int typeId, const juce::ValueTree& source);

    // Port 0 is fed from the tap's mix bus; the record has no grid input.
    int getInputConnection (int port) const override;

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getTapIndex() const noexcept { return *tapIndex; }
    DataModelLinearGainModTarget& getOutputGain() const noexcept { return *outputGain; }
    DataModelBool& getDcFilter() const noexcept { return *dcFilter; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> tapIndex;                   // "tapidx"
    std::unique_ptr<DataModelLinearGainModTarget> outputGain; // "outgain", -6 dB by default
    std::unique_ptr<DataModelBool> dcFilter;                  // "dcfilter"
};
} // namespace tarvex
