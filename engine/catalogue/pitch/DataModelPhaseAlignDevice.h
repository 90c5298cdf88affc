#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelLinearGainModTarget.h"

namespace tarvex
{
// "Wave Align": lines the waveform on input 1 up with the reference on input 2 and adds the
// reference at "refgain". Its latency follows "ffts" (24 or 48 ms, or the grain length at the
// engine rates where that is longer). Its "on" acts live.
class DataModelPhaseAlignDevice final : public DataModelDeviceBase
{
public:
    DataModelPhaseAlignDevice (int typeId, const juce::ValueTree& source);

    double getLatencyMs() const override;
    double getLatencySamples (double sampleRate) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getAnalysisSize() const noexcept { return *analysisSize; }
    DataModelLinearGainModTarget& getReferenceGain() const noexcept { return *referenceGain; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> analysisSize;                  // "ffts"
    std::unique_ptr<DataModelLinearGainModTarget> referenceGain; // "refgain"
};
} // namespace tarvex
