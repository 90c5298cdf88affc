#pragma once

#include "DynamicsMeterBlock.h"
#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Comp": a hard-knee downward compressor with automatic and manual make-up gain and dry/wet. Its
// "on" acts live (the runtime unit fades to the dry input); its detector mode changes only in
// silence.
class DataModelCompressorDevice : public DataModelDeviceBase
{
public:
    enum DetectorMode : int
    {
        standard = 0,    // the gain reduction is smoothed in dB
        alternative = 1  // the detected level is smoothed linearly
    };

    DataModelCompressorDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Standard", "Alternative".
    static juce::String detectorModeToText (int mode);

    DataModelInt& getDetectorMode() const noexcept { return *detectorMode; }
    DataModelFloat& getAttack() const noexcept { return *attack; }
    DataModelFloat& getRelease() const noexcept { return *release; }
    DataModelGenericModTarget& getThreshold() const noexcept { return *threshold; }
    DataModelFloat& getRatio() const noexcept { return *ratio; }
    DataModelBool& getAutoMakeUp() const noexcept { return *autoMakeUp; }
    DataModelFloat& getMakeUpGain() const noexcept { return *makeUpGain; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

    // Not part of the document: never saved or restored.
    DynamicsMeterBlock meters;

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> detectorMode;          // "opmode"
    std::unique_ptr<DataModelFloat> attack;              // "atktime", s
    std::unique_ptr<DataModelFloat> release;             // "reltime", s
    std::unique_ptr<DataModelGenericModTarget> threshold; // "thresh", dB
    std::unique_ptr<DataModelFloat> ratio;               // "ratio"
    std::unique_ptr<DataModelBool> autoMakeUp;           // "atmkup"
    std::unique_ptr<DataModelFloat> makeUpGain;          // "mkupg", dB
    std::unique_ptr<DataModelGenericModTarget> dryWet;    // "drywet"
};

// "Comp SC": the same compressor, its detector fed by the second input.
class DataModelCompressorSCDevice final : public DataModelCompressorDevice
{
public:
    using DataModelCompressorDevice::DataModelCompressorDevice;
};
} // namespace tarvex
