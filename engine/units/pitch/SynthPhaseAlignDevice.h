#pragma once

#include "catalogue/pitch/AnalysisSizeChoice.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StereoDelayLine.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/pitch/WaveAligner.h"

#include <cstdint>

namespace tarvex
{
class DataModelPhaseAlignDevice;

// "Wave Align": input 1 lined up with the reference on input 2 by a WaveAligner, crossfaded with
// input 1 by "on", plus the reference at "refgain". Every path comes out exactly c samples late,
// c = round(0.048 R) ("Smooth") or round(0.024 R) ("Snappy"), or the grain length a at the rates
// where that is longer, which the document reports.
// Both analysis sizes are allocated at prepare, so a change of "ffts" only switches and clears.
class SynthPhaseAlignDevice final : public SynthDeviceBase
{
public:
    explicit SynthPhaseAlignDevice (DataModelPhaseAlignDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The grain length a of an analysis size at a rate: a power of two, 1024 or 2048 at 44.1
    // and 48 kHz.
    static int grainLengthFor (int analysisSize, double rate) noexcept
    {
        return AnalysisSizeChoice::frameLengthFor (analysisSize, rate);
    }

    static int latencySamplesFor (int analysisSize, double rate) noexcept
    {
        return AnalysisSizeChoice::latencySamplesFor (analysisSize, rate);
    }

    int getGrainLength() const noexcept { return aligner.getGrainLength(); }
    float getLastLag() const noexcept { return aligner.getLastLag(); }

    SynthLinearGainModTarget referenceGain;

private:
    void setUp (int analysisSize) noexcept;

    ParameterSmoother wetSmoother;           // "on"
    ParameterSmoother referenceGainSmoother; // "refgain"

    double preparedRate = 0.0;
    int preparedSize = 1;

    WaveAligner aligner;
    StereoDelayLine input1Delay, alignedDelay, input2Delay;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& analysisSize;
};
} // namespace tarvex
