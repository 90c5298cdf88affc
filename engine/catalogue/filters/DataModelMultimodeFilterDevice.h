#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Multi Filter": sixteen responses ("filtertpe") from the state-variable filter at 12 or 24 dB per
// octave and the ladder filter in its six modes, with cutoff, resonance ("q"), ladder drive and
// dry/wet. The type and "on" change only while the engine is silent.
class DataModelMultimodeFilterDevice final : public DataModelDeviceBase
{
public:
    enum FilterType : int
    {
        lowPass12 = 0,
        lowPass24,
        bandPass12,
        bandPass24,
        highPass12,
        highPass24,
        vintageLowPass12,
        vintageLowPass24,
        vintageBandPass12,
        vintageBandPass24,
        vintageHighPass12,
        vintageHighPass24,
        notch12,
        notch24,
        allPass12,
        allPass24
    };

    DataModelMultimodeFilterDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "LP12" .. "Allpass 24".
    static juce::String filterTypeToText (int type);

    DataModelFrequencyModTarget& getCutoff() const noexcept { return *cutoff; }
    DataModelGenericModTarget& getQ() const noexcept { return *q; }
    DataModelGenericModTarget& getDrive() const noexcept { return *drive; }
    DataModelInt& getFilterType() const noexcept { return *filterType; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFrequencyModTarget> cutoff; // "cutoff", 523.25 Hz
    std::unique_ptr<DataModelGenericModTarget> q;        // "q", 0..1
    std::unique_ptr<DataModelGenericModTarget> drive;    // "drive", 0..1
    std::unique_ptr<DataModelInt> filterType;            // "filtertpe"
    std::unique_ptr<DataModelGenericModTarget> dryWet;   // "drywet"
};
} // namespace tarvex
