#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Tone": a passive three-knob tone stack ("lowamt", "midamt", "highamt", each 0..1). Its "on" acts
// live: switching off fades to the dry input.
class DataModelToneDevice final : public DataModelDeviceBase
{
public:
    DataModelToneDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getLow() const noexcept { return *low; }
    DataModelGenericModTarget& getMid() const noexcept { return *mid; }
    DataModelGenericModTarget& getHigh() const noexcept { return *high; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> low;  // "lowamt"
    std::unique_ptr<DataModelGenericModTarget> mid;  // "midamt"
    std::unique_ptr<DataModelGenericModTarget> high; // "highamt"
};
} // namespace tarvex
