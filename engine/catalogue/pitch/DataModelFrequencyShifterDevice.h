#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Freq Shift": a single-sideband frequency shifter with feedback, an optional mirrored shift on
// the right channel ("stspread") and dry/wet. Its "on" acts live; the runtime unit reads
// everything per sample, so it has no block update.
class DataModelFrequencyShifterDevice final : public DataModelDeviceBase
{
public:
    DataModelFrequencyShifterDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Off", "Spread Up/Down".
    static juce::String spreadToText (int spread);

    DataModelInt& getStereoSpread() const noexcept { return *stereoSpread; }
    DataModelGenericModTarget& getShift() const noexcept { return *shift; }
    DataModelGenericModTarget& getFeedback() const noexcept { return *feedback; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> stereoSpread;         // "stspread"
    std::unique_ptr<DataModelGenericModTarget> shift;    // "shift", -1000..1000 Hz
    std::unique_ptr<DataModelGenericModTarget> feedback; // "feedback", 0..1
    std::unique_ptr<DataModelGenericModTarget> dryWet;   // "drywet"
};
} // namespace tarvex
