#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelTimeRangeModTarget.h"

namespace tarvex
{
// "Tape Dly": a stereo delay read at a gliding, modulatable time, whose repeats pass an optional
// feedback filter (state-variable or ladder) and tanh saturation. Its "on" acts live.
class DataModelTapeDelayDevice final : public DataModelDeviceBase
{
public:
    enum FilterType : int
    {
        off = 0,
        lp12, lp24, bp12, bp24, hp12, hp24,
        vintageLp12, vintageLp24, vintageHp12, vintageHp24
    };

    DataModelTapeDelayDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    static juce::String filterTypeToText (int type);

    DataModelInt& getStereoMode() const noexcept { return *stereoMode; }
    DataModelDurationModTarget& getDelayTime() const noexcept { return *delayTime; }
    DataModelGenericModTarget& getFeedback() const noexcept { return *feedback; }
    DataModelBool& getFilterEdit() const noexcept { return *filterEdit; }
    DataModelInt& getFilterType() const noexcept { return *filterType; }
    DataModelFrequencyModTarget& getCutoff() const noexcept { return *cutoff; }
    DataModelGenericModTarget& getQ() const noexcept { return *q; }
    DataModelGenericModTarget& getDrive() const noexcept { return *drive; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> stereoMode;                // "stmode"
    std::unique_ptr<DataModelDurationModTarget> delayTime;   // "dlytime"
    std::unique_ptr<DataModelGenericModTarget> feedback;     // "feedback"
    std::unique_ptr<DataModelBool> filterEdit;               // "filteredt": stored only, silent
    std::unique_ptr<DataModelInt> filterType;                // "filtertpe"
    std::unique_ptr<DataModelFrequencyModTarget> cutoff;     // "cutoff"
    std::unique_ptr<DataModelGenericModTarget> q;            // "q"
    std::unique_ptr<DataModelGenericModTarget> drive;        // "drive"
    std::unique_ptr<DataModelGenericModTarget> dryWet;       // "drywet"
};
} // namespace tarvex
