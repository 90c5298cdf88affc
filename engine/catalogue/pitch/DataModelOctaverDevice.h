#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelLinearGainModTarget.h"

namespace tarvex
{
// "Sub Octaver": adds tones one and two octaves below the input's fundamental to the dry signal.
// Its "on" acts live; the runtime unit reads everything per sample, so it has no block update.
class DataModelOctaverDevice final : public DataModelDeviceBase
{
public:
    DataModelOctaverDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelLinearGainModTarget& getDryGain() const noexcept { return *dryGain; }
    DataModelLinearGainModTarget& getFirstOctaveGain() const noexcept { return *firstOctaveGain; }
    DataModelLinearGainModTarget& getSecondOctaveGain() const noexcept { return *secondOctaveGain; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelLinearGainModTarget> dryGain;          // "drygain"
    std::unique_ptr<DataModelLinearGainModTarget> firstOctaveGain;  // "oc1gain", one octave down
    std::unique_ptr<DataModelLinearGainModTarget> secondOctaveGain; // "oc2gain", two octaves down
};
} // namespace tarvex
