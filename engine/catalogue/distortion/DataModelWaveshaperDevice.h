#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelUserCurve.h"

namespace tarvex
{
// "Waveshaper": maps the signal through a drawn transfer curve ("wscurve", its 0..1 square laid over
// -1..1 in and out), takes out the DC that an asymmetric curve leaves and mixes with the dry input.
// Its "on" acts live: switching off fades to the dry input.
class DataModelWaveshaperDevice final : public DataModelDeviceBase
{
public:
    DataModelWaveshaperDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelUserCurve& getCurve() const noexcept { return *curve; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelUserCurve> curve;         // "wscurve", grids 2..16 by 2
    std::unique_ptr<DataModelGenericModTarget> dryWet; // "drywet"
};
} // namespace tarvex
