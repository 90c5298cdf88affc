#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelTimeRangeModTarget.h"

namespace tarvex
{
// "Shift Dly": a stereo delay read at a gliding, modulatable time whose repeats are frequency
// shifted, band-limited and fed back through a soft saturator. Its "on" acts live.
class DataModelShiftDelayDevice final : public DataModelDeviceBase
{
public:
    DataModelShiftDelayDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getStereoMode() const noexcept { return *stereoMode; }
    DataModelDurationModTarget& getDelayTime() const noexcept { return *delayTime; }
    DataModelGenericModTarget& getFeedback() const noexcept { return *feedback; }
    DataModelBool& getFilterEdit() const noexcept { return *filterEdit; }
    DataModelFrequencyModTarget& getLowCut() const noexcept { return *lowCut; }
    DataModelFrequencyModTarget& getHighCut() const noexcept { return *highCut; }
    DataModelGenericModTarget& getShift() const noexcept { return *shift; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> stereoMode;              // "stmode"
    std::unique_ptr<DataModelDurationModTarget> delayTime; // "dlytime"
    std::unique_ptr<DataModelGenericModTarget> feedback;   // "feedback"
    std::unique_ptr<DataModelBool> filterEdit;             // "filteredt": stored only
    std::unique_ptr<DataModelFrequencyModTarget> lowCut;   // "lowcut"
    std::unique_ptr<DataModelFrequencyModTarget> highCut;  // "hicut"
    std::unique_ptr<DataModelGenericModTarget> shift;      // "shift", Hz
    std::unique_ptr<DataModelGenericModTarget> dryWet;     // "drywet"
};
} // namespace tarvex
