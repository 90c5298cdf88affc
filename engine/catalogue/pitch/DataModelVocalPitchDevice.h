#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Voice Shift": a pitch-synchronous shifter for monophonic voices with its own formant shift and
// an optional snap of the output pitch to semitones ("qtize", committed at once). Its "on" acts
// live; the runtime unit reads everything per sample, so it has no block update.
class DataModelVocalPitchDevice final : public DataModelDeviceBase
{
public:
    DataModelVocalPitchDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getPitch() const noexcept { return *pitch; }
    DataModelGenericModTarget& getFormants() const noexcept { return *formants; }
    DataModelBool& getQuantise() const noexcept { return *quantise; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> pitch;    // "st", semitones
    std::unique_ptr<DataModelGenericModTarget> formants; // "fmt", octaves
    std::unique_ptr<DataModelBool> quantise;             // "qtize"
    std::unique_ptr<DataModelGenericModTarget> dryWet;   // "drywet"
};
} // namespace tarvex
