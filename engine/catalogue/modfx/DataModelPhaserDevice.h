#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Phaser": one to six first-order all-pass stages per channel ("numstages", changed only in
// silence) at "cutoff", with negative feedback, added to the dry input by "drywet". Its "on" acts
// live; its runtime unit reads everything per sample, so it has no block update.
class DataModelPhaserDevice final : public DataModelDeviceBase
{
public:
    static constexpr int maxStages = 6;

    DataModelPhaserDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getNumStages() const noexcept { return *numStages; }
    DataModelFrequencyModTarget& getCutoff() const noexcept { return *cutoff; }
    DataModelGenericModTarget& getFeedback() const noexcept { return *feedback; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> numStages;             // "numstages", 1..6
    std::unique_ptr<DataModelFrequencyModTarget> cutoff; // "cutoff", 20..16000 Hz
    std::unique_ptr<DataModelGenericModTarget> feedback; // "feedback", 0..1
    std::unique_ptr<DataModelGenericModTarget> dryWet;   // "drywet"
};
} // namespace tarvex
