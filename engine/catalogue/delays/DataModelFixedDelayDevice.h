#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFloat.h"

namespace tarvex
{
// "Fixed Dly": a whole-sample delay of up to one second that can stand in as latency ("dlyislat"),
// so that the engine lines the other paths up with it. Its "on" and its time change in silence.
class DataModelFixedDelayDevice final : public DataModelDeviceBase
{
public:
    static constexpr float maxDelayMs = 1000.0f;

    DataModelFixedDelayDevice (int typeId, const juce::ValueTree& source);

    // The live time (clamped to 0..1000 ms) while "dlyislat" and "on" are both set, else 0; live,
    // so that a time still waiting for silence is already compensated.
    double getLatencyMs() const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFloat& getDelayTime() const noexcept { return *delayTime; }
    DataModelBool& getDelayIsLatency() const noexcept { return *delayIsLatency; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFloat> delayTime;     // "dlytime", ms
    std::unique_ptr<DataModelBool> delayIsLatency; // "dlyislat"
};
} // namespace tarvex
