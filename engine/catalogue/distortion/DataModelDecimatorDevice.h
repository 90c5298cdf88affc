#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Decimator": sample-and-hold at a fractional period ("freq") and quantisation to a continuously
// variable word length ("bits"), rounding or truncating ("crshmde"), then DC removal and dry/wet.
// Its "on" acts live. Its runtime unit reads everything per sample, so it has no block update.
class DataModelDecimatorDevice final : public DataModelDeviceBase
{
public:
    enum CrushMode : int
    {
        asymmetric = 0, // truncating: 2^bits levels, each at the centre of its step
        symmetric = 1   // rounding to the nearest of 2^(bits - 1) steps per unit, 0 included
    };

    DataModelDecimatorDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Asymmetric", "Symmetric".
    static juce::String crushModeToText (int mode);

    DataModelGenericModTarget& getBits() const noexcept { return *bits; }
    DataModelFrequencyModTarget& getHoldRate() const noexcept { return *holdRate; }
    DataModelInt& getCrushMode() const noexcept { return *crushMode; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> bits;       // "bits", 1..24
    std::unique_ptr<DataModelFrequencyModTarget> holdRate; // "freq", 44.1..44100 Hz
    std::unique_ptr<DataModelInt> crushMode;               // "crshmde"
    std::unique_ptr<DataModelGenericModTarget> dryWet;     // "drywet"
};
} // namespace tarvex
