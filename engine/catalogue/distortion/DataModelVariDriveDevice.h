#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

#include <array>

namespace tarvex
{
// "VariDrive": a soft clipper fed by the current and the previous sample, blended with the previous
// sample by a sigmoid of a signal-dependent control; four weights shape the even and odd terms of
// that control. An optional DC filter, dry/wet, and a live "on" that fades to the dry input. Its
// runtime unit reads everything per sample, so it has no block update.
class DataModelVariDriveDevice final : public DataModelDeviceBase
{
public:
    // The five shaping targets, in declaration order.
    enum Shaping : int
    {
        drive = 0, // "drive", shown "Balance": gain of the current sample into the clipper
        evenA,     // "param1": weight of the previous sample in the control
        evenB,     // "param2": weight of the current sample in the control
        oddA,      // "param3": offset of the control
        oddB,      // "param4": feed of the previous sample into the clipper
        numShapingTargets
    };

    DataModelVariDriveDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getShaping (int index) const noexcept { return *shaping[(size_t) index]; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }
    DataModelBool& getDcFilter() const noexcept { return *dcFilter; }

protected:
    void createParameters() override;

private:
    std::array<std::unique_ptr<DataModelGenericModTarget>, numShapingTargets> shaping;
    std::unique_ptr<DataModelGenericModTarget> dryWet; // "drywet"
    std::unique_ptr<DataModelBool> dcFilter;           // "dcfilter"
};
} // namespace tarvex
