#pragma once

#include "catalogue/DataModelStatelessDevice.h"

namespace tarvex
{
// "Tap Send": passes its input on along the grid and sends it to mix bus "tapidx" + 1 through a
// second, off-grid output port, where Tap Receive devices and the follower sources pick it up.
class DataModelEnvelopeFollowerInputDevice final : public DataModelStatelessDevice
{
public:
    DataModelEnvelopeFollowerInputDevice (int typeId, const juce::ValueTree& source);

    // Port 0 to the grid, port 1 to the tap's mix bus.
    int getOutputConnection (int port) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getTapIndex() const noexcept { return *tapIndex; }
    DataModelBool& getMuteOutput() const noexcept { return *muteOutput; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> tapIndex;   // "tapidx"
    std::unique_ptr<DataModelBool> muteOutput; // "muteout": silences the grid output only
};
} // namespace tarvex
