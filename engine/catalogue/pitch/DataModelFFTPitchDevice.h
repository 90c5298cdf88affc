#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "FFT Shift": a phase-vocoder pitch shift of left and right (or of mid and side, "altster") at
// one of two qualities, with dry/wet. Its "on" keeps its silence gate, and it reports no latency
// although its shifters delay the wet signal.
class DataModelFFTPitchDevice final : public DataModelDeviceBase
{
public:
    DataModelFFTPitchDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Low" below 1, "High" from 1 up.
    static juce::String qualityToText (int quality);

    DataModelGenericModTarget& getPitch() const noexcept { return *pitch; }
    DataModelInt& getQuality() const noexcept { return *quality; }
    DataModelBool& getMidSide() const noexcept { return *midSide; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> pitch;  // "st", semitones
    std::unique_ptr<DataModelInt> quality;             // "qual"
    std::unique_ptr<DataModelBool> midSide;            // "altster"
    std::unique_ptr<DataModelGenericModTarget> dryWet; // "drywet"
};
} // namespace tarvex
