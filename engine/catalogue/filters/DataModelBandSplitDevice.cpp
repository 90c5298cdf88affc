/*
 * Holds what the band-split types share: the latency they report and the helpers that register
 * crossovers and the linear-phase switch. Subclasses call addCrossover for each crossover and then
 * addLinearPhaseSwitch in their createParameters, so linearPhase exists before any latency is
 * read.
 */
#include "DataModelBandSplitDevice.h"

#include "datamodel/NumberText.h"
#include "units/dsp/LinearPhaseBandSplitter.h"

#include <algorithm>

namespace tarvex
{
namespace
{
constexpr float minCrossoverHz = 20.0f;
constexpr float maxCrossoverHz = 16000.0f;
} // namespace

double DataModelBandSplitDevice::getLatencyMs() const
{
    // flagOf reads the switch's live value: on gives 48 ms, off 0.
    return flagOf (linearPhase->getValueVar()) ? linearPhaseLatencyMs : 0.0;
}

double DataModelBandSplitDevice::getLatencySamples (double sampleRate) const
{
    // Off, no latency; on, the bands are delayed to 48 ms, but never by less than the splitter's
    // own delay.
    const auto least = DataModelDeviceBase::getLatencySamples (sampleRate);
    // A zero base latency means linear phase is off, so the splitter's delay must not be counted.
    if (least == 0.0)
        return 0.0;

    // The splitter delays by two of its blocks; where that exceeds the base value, the larger is
    // reported.
    const auto splitterDelay = 2 * LinearPhaseBandSplitter::blockSizeForRate (sampleRate);
    return std::max (least, (double) splitterDelay);
}

std::unique_ptr<DataModelFrequencyModTarget> DataModelBandSplitDevice::addCrossover (const char* key, float defaultHz,
                                                                                     const juce::String& displayName)
{
    return addModTarget (std::make_unique<DataModelFrequencyModTarget> (key, defaultHz, minCrossoverHz, maxCrossoverHz),
                         displayName);
}

void DataModelBandSplitDevice::addLinearPhaseSwitch()
{
    linearPhase = addParameter (std::make_unique<DataModelBool> ("lphase", false));
    // The latency channel makes a change of the switch invalidate the reported latency as well.
    linearPhase->addCommitGate (CommitGate::silenced);
    linearPhase->addInvalidationChannel (InvalidationChannel::latency);
}
} // namespace tarvex
