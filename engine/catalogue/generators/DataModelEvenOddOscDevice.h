#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelLinearGainModTarget.h"

namespace tarvex
{
// "Saw/Square": a sine oscillator fed back into its own phase: its previous output gives a
// saw-like spectrum, its negated square a square-like one ("harmonics" blends the two), "color"
// sets the depth. Its "on" acts live. Its runtime unit reads everything per sample, so it has no
// block update.
class DataModelEvenOddOscDevice final : public DataModelDeviceBase
{
public:
    DataModelEvenOddOscDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelLinearGainModTarget& getGain() const noexcept { return *gain; }
    DataModelFrequencyModTarget& getFrequency() const noexcept { return *frequency; }
    DataModelGenericModTarget& getColour() const noexcept { return *colour; }
    DataModelGenericModTarget& getHarmonics() const noexcept { return *harmonics; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelLinearGainModTarget> gain;      // "gain", -6 dB
    std::unique_ptr<DataModelFrequencyModTarget> frequency; // "freq", 16..16000 Hz
    std::unique_ptr<DataModelGenericModTarget> colour;      // "color": feedback depth
    std::unique_ptr<DataModelGenericModTarget> harmonics;   // "harmonics": 0 saw-like, 1 square-like
};
} // namespace tarvex
