#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"

namespace tarvex
{
// What the band-split types share: crossover frequencies as frequency targets over 20..16000 Hz,
// and the "lphase" switch between the zero-latency crossover tree and the linear-phase splitter.
// Linear phase costs 48 ms, or the splitter's own 2N samples where they are longer (engine rates
// from 48 to about 85 kHz), which the type reports as soon as the switch is set; the switch itself
// commits only while the engine is silent and rebuilds with latency compensation.
class DataModelBandSplitDevice : public DataModelDeviceBase
{
public:
    static constexpr double linearPhaseLatencyMs = 48.0;

    // Both read the live value, so a rebuild started by the switch already sees the new latency.
    // The milliseconds are the least the latency can be; the samples at a rate are the whole of it.
    double getLatencyMs() const override;
    double getLatencySamples (double sampleRate) const override;

    DataModelBool& getLinearPhase() const noexcept { return *linearPhase; }

protected:
    using DataModelDeviceBase::DataModelDeviceBase;

    std::unique_ptr<DataModelFrequencyModTarget> addCrossover (const char* key, float defaultHz, const juce::String& displayName);
    void addLinearPhaseSwitch();

private:
    std::unique_ptr<DataModelBool> linearPhase; // "lphase"
};
} // namespace tarvex
