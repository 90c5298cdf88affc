#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelUserCurve.h"

namespace tarvex
{
// "Warp": moves every frequency along a drawn curve ("spmcurve", input to output position on a
// log axis from 10 Hz to 22050 Hz), blended in by "amount". Reports a constant 24 ms (or its
// transform's frame at the engine rates where that is longer), which its runtime unit delays both
// paths by. Its "on" acts live.
class DataModelSpectralWarpDevice final : public DataModelDeviceBase
{
public:
    static constexpr double latencyMs = 24.0;

    DataModelSpectralWarpDevice (int typeId, const juce::ValueTree& source);

    double getLatencyMs() const override { return latencyMs; }
    double getLatencySamples (double sampleRate) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelUserCurve& getCurve() const noexcept { return *curve; }
    DataModelGenericModTarget& getAmount() const noexcept { return *amount; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelUserCurve> curve;         // "spmcurve"
    std::unique_ptr<DataModelGenericModTarget> amount; // "amount"
};
} // namespace tarvex
