#pragma once

#include "catalogue/DataModelStatelessDevice.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Ring Mod": multiplies input 1 by input 2. Its "on" acts live: switching off glides the wet
// amount to 0.
class DataModelRingModDevice final : public DataModelStatelessDevice
{
public:
    DataModelRingModDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> dryWet; // "drywet"
};
} // namespace tarvex
