/*
 * Declares the "Wave Align" controls and takes its latency from the shared "ffts" choice, reading
 * the live value so a new size is reported before it commits.
 */
#include "DataModelPhaseAlignDevice.h"

#include "catalogue/pitch/AnalysisSizeChoice.h"
#include "units/pitch/SynthPhaseAlignDevice.h"

namespace tarvex
{
DataModelPhaseAlignDevice::DataModelPhaseAlignDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelPhaseAlignDevice::createParameters()
{
    // The choice comes with its silence gate and latency channel already attached by
    // AnalysisSizeChoice::create.
    analysisSize = addParameter (AnalysisSizeChoice::create());
    // Reference gain starts at 1.0.
    referenceGain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("refgain", 1.0f), "Ref. Mix");

    makeOnSwitchLive();
}

double DataModelPhaseAlignDevice::getLatencyMs() const
{
    return AnalysisSizeChoice::latencyMs (*analysisSize);
}

double DataModelPhaseAlignDevice::getLatencySamples (double sampleRate) const
{
    return AnalysisSizeChoice::reportedLatencySamples (*analysisSize, sampleRate);
}

std::unique_ptr<SynthUnitBase> DataModelPhaseAlignDevice::createSynthUnit()
{
    return std::make_unique<SynthPhaseAlignDevice> (*this);
}
} // namespace tarvex
