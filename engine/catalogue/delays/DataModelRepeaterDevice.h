#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelSwitchModTarget.h"
#include "datamodel/DataModelTimeRangeModTarget.h"

namespace tarvex
{
// "Repeater": while its switch is on it records the input and loops the start of the recording,
// for a duration or the period of a frequency. Its "on" acts live; its unit reads everything per
// sample, so it has no block update.
class DataModelRepeaterDevice final : public DataModelDeviceBase
{
public:
    enum Mode : int
    {
        duration = 0,
        frequency = 1
    };

    DataModelRepeaterDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }
    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getMode() const noexcept { return *mode; }
    DataModelSwitchModTarget& getTrigger() const noexcept { return *trigger; }
    DataModelDurationModTarget& getDuration() const noexcept { return *loopDuration; }
    DataModelFrequencyModTarget& getFrequency() const noexcept { return *loopFrequency; }
    DataModelGenericModTarget& getSpeed() const noexcept { return *speed; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> mode;                     // "repmode"
    std::unique_ptr<DataModelSwitchModTarget> trigger;      // "repon"
    std::unique_ptr<DataModelDurationModTarget> loopDuration;  // "reptime"
    std::unique_ptr<DataModelFrequencyModTarget> loopFrequency; // "repfreq"
    std::unique_ptr<DataModelGenericModTarget> speed;       // "speed"
    std::unique_ptr<DataModelGenericModTarget> dryWet;      // "drywet"
};
} // namespace tarvex
