#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelDecibelGainModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Distortion": a pre gain with an asymmetric boost ("symmetry"), one of four static curves
// ("disttpe"), a post gain, an optional DC blocker and dry/wet. Its "on" acts live: switching off
// fades to the dry input. Its runtime unit reads everything per sample, so it has no block update.
class DataModelDistortionDevice final : public DataModelDeviceBase
{
public:
    enum Curve : int
    {
        sine = 0,
        tanh = 1,
        quintic = 2,
        hyperbolic = 3
    };

    DataModelDistortionDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Soft", "Medium", "Hard", "Fuzzy".
    static juce::String curveToText (int curve);

    DataModelDecibelGainModTarget& getPreGain() const noexcept { return *preGain; }
    DataModelGenericModTarget& getSymmetry() const noexcept { return *symmetry; }
    DataModelDecibelGainModTarget& getPostGain() const noexcept { return *postGain; }
    DataModelInt& getCurve() const noexcept { return *curve; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }
    DataModelBool& getDcFilter() const noexcept { return *dcFilter; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelDecibelGainModTarget> preGain;  // "ingain", -12..48 dB
    std::unique_ptr<DataModelGenericModTarget> symmetry;     // "symmetry", -1..1
    std::unique_ptr<DataModelDecibelGainModTarget> postGain; // "outgain", -100..0 dB
    std::unique_ptr<DataModelInt> curve;                     // "disttpe"
    std::unique_ptr<DataModelGenericModTarget> dryWet;       // "drywet"
    std::unique_ptr<DataModelBool> dcFilter;                 // "dcfilter"
};
} // namespace tarvex
