#pragma once

#include "DynamicsMeterBlock.h"
#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Gate": a hard-knee downward expander with hold, gain attack and release and dry/wet. Its "on"
// acts live: the runtime unit fades to the dry input while its detector keeps running.
class DataModelGateDevice : public DataModelDeviceBase
{
public:
    DataModelGateDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFloat& getAttack() const noexcept { return *attack; }
    DataModelFloat& getRelease() const noexcept { return *release; }
    DataModelFloat& getHold() const noexcept { return *hold; }
    DataModelGenericModTarget& getThreshold() const noexcept { return *threshold; }
    DataModelFloat& getRatio() const noexcept { return *ratio; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

    // Not part of the document: never saved or restored.
    DynamicsMeterBlock meters;

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFloat> attack;              // "atktime", s
    std::unique_ptr<DataModelFloat> release;             // "reltime", s
    std::unique_ptr<DataModelFloat> hold;                // "holdtime", s
    std::unique_ptr<DataModelGenericModTarget> threshold; // "thresh", dB
    std::unique_ptr<DataModelFloat> ratio;               // "ratio"
    std::unique_ptr<DataModelGenericModTarget> dryWet;    // "drywet"
};

// "Gate SC": the same gate, its detector fed by the second input.
class DataModelGateSCDevice final : public DataModelGateDevice
{
public:
    using DataModelGateDevice::DataModelGateDevice;
};
} // namespace tarvex
