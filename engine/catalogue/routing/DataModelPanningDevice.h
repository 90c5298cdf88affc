#pragma once

#include "catalogue/DataModelStatelessDevice.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Panning": stereo width, then a pan position under one of four pan laws. Its "on" and its law
// change only while the engine is silent.
class DataModelPanningDevice final : public DataModelStatelessDevice
{
public:
    enum PanLaw : int
    {
        balance = 0,    // "-0 dB"
        sineCosine = 1, // "-3 dB"
        halfSine = 2,   // "-4.5 dB"
        linear = 3      // "-6 dB"
    };

    DataModelPanningDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    static juce::String panLawToText (int law);

    DataModelGenericModTarget& getWidth() const noexcept { return *width; }
    DataModelGenericModTarget& getPan() const noexcept { return *pan; }
    DataModelBool& getCompensation() const noexcept { return *compensation; }
    DataModelInt& getPanLaw() const noexcept { return *panLaw; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> width; // "stwidth"
    std::unique_ptr<DataModelGenericModTarget> pan;   // "stpan"
    std::unique_ptr<DataModelBool> compensation;      // "cmpgn": unity gain at the centre
    std::unique_ptr<DataModelInt> panLaw;             // "pnlaw"
};
} // namespace tarvex
