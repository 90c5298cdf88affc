#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/BandSplitter.h"
#include "units/dsp/LinearPhaseBandSplitter.h"
#include "units/dsp/StereoDelayLine.h"

#include <vector>

namespace tarvex
{
class DataModelBandSplitDevice;

// What the band-split units share: input port 0 split into numBands output ports, lowest first,
// either by a tree of zero-latency crossovers (the derived unit's process) or by a linear-phase
// splitter whose bands are delayed to a total of round(0.048 x rate) samples, the 48 ms the
// document type reports (at rates from 48 to about 85 kHz the splitter's own 2N samples are
// longer; the bands are not delayed further and the type reports those). "lphase" is read once per block; switching it restarts the newly active
// path from silence.
class SynthBandSplitDeviceBase : public SynthDeviceBase
{
public:
    static constexpr double linearPhaseLatencySeconds = 0.048;

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;

    // The linear-phase path's latency in engine samples at the prepared rate.
    int getLinearPhaseLatency() const noexcept;
    int getBandDelay() const noexcept { return bandDelays.front().getDelay(); }
    bool isLinearPhase() const noexcept { return linearPhase; }

protected:
    SynthBandSplitDeviceBase (DataModelBandSplitDevice& device, int numBands, int numCrossoverSplitters);

    // The linear-phase path for one sample: crossovers holds numBands - 1 ascending frequencies.
    void processLinearPhase (const float* crossovers) noexcept;

    void clearInput() noexcept
    {
        inputLeft[0] = 0.0f;
        inputRight[0] = 0.0f;
    }

    std::vector<BandSplitter> splitters; // the minimum-phase tree, prepared and reset here
    bool linearPhase = false;            // the "lphase" value the unit runs with

private:
    const CommittedValue<bool>& linearPhaseSwitch;
    double sampleRate = 0.0;
    LinearPhaseBandSplitter linearPhaseSplitter;
    std::vector<StereoDelayLine> bandDelays;
};
} // namespace tarvex
