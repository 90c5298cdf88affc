#pragma once

#include "datamodel/DataModelExpGainModTarget.h"
#include "DataModelGainLawDevice.h"

namespace tarvex
{
// "Gain dB": maps a gain position 0..1 onto decibels by the law (-100..0 dB, or boosts of up to 6,
// 12 or 24 dB), smooths the decibels and applies them. Its law is committed at once; its "on" waits
// for silence.
class DataModelExpGainDevice final : public DataModelGainLawDevice
{
public:
    DataModelExpGainDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelExpGainModTarget& getGain() const noexcept { return *gain; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelExpGainModTarget> gain; // "gain", position 1 (0 dB under law 0) by default
};
} // namespace tarvex
