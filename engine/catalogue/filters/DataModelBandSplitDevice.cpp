#include "DataModelBandSplitDevice.h"

namespace tarvex
{
namespace
{
constexpr float minCrossoverHz = 20.0f;
constexpr float maxCrossoverHz = 16000.0f;
} // namespace

double DataModelBandSplitDevice::getLatencyMs() const
{
    return static_cast<bool> (linearPhase->getValueVar()) ? linearPhaseLatencyMs : 0.0;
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
    linearPhase->addCommitGate (CommitGate::silenced);
    linearPhase->addInvalidationChannel (InvalidationChannel::latency);
}
} // namespace tarvex
