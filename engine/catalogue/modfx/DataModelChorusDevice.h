#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Chorus": a delay of "prdly" + "range" x "dlytime" seconds with saturated feedback, optionally
// mirrored between the channels ("stspread", changed only in silence), and dry/wet. Its "on" acts
// live; its runtime unit reads everything per sample, so it has no block update.
class DataModelChorusDevice final : public DataModelDeviceBase
{
public:
    enum Spread : int
    {
        off = 0,
        spreadPhase = 1
    };

    DataModelChorusDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Off", "Spread Phase".
    static juce::String spreadToText (int spread);

    DataModelGenericModTarget& getModulation() const noexcept { return *modulation; }
    DataModelGenericModTarget& getFeedback() const noexcept { return *feedback; }
    DataModelFloat& getPreDelay() const noexcept { return *preDelay; }
    DataModelFloat& getRange() const noexcept { return *range; }
    DataModelInt& getSpread() const noexcept { return *spread; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> modulation; // "dlytime", 0..1 of the range
    std::unique_ptr<DataModelGenericModTarget> feedback;   // "feedback", 0..1
    std::unique_ptr<DataModelFloat> preDelay;              // "prdly", 0..0.025 s
    std::unique_ptr<DataModelFloat> range;                 // "range", 0.001..0.025 s
    std::unique_ptr<DataModelInt> spread;                  // "stspread"
    std::unique_ptr<DataModelGenericModTarget> dryWet;     // "drywet"
};
} // namespace tarvex
