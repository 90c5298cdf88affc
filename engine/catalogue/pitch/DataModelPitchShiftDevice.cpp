/*
 * Declares the "Pitch Shift" controls; the algorithm and the shared "ffts" size both wait for
 * silence, and latency is read through AnalysisSizeChoice from the size's live value.
 */
#include "DataModelPitchShiftDevice.h"

#include "catalogue/pitch/AnalysisSizeChoice.h"
#include "units/pitch/SynthPitchShiftDevice.h"

namespace tarvex
{
DataModelPitchShiftDevice::DataModelPitchShiftDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelPitchShiftDevice::algorithmToText (int value)
{
    // Any value below spectral (1), including negatives, reads "Granular".
    return value < spectral ? "Granular" : "Spectral";
}

void DataModelPitchShiftDevice::createParameters()
{
    // Pitch runs ±12 semitones, one octave either way, starting at 0.
    pitch = addModTarget (std::make_unique<DataModelGenericModTarget> ("st", 0.0f, -12.0f, 12.0f, 0.001f), "Pitch");

    algorithm = addParameter (std::make_unique<DataModelInt> ("algo", granular, granular, spectral, 1, algorithmToText));
    algorithm->addCommitGate (CommitGate::silenced);

    // Created by AnalysisSizeChoice::create, so it defaults to "Smooth" and reports on the latency
    // channel.
    analysisSize = addParameter (AnalysisSizeChoice::create());

    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");

    makeOnSwitchLive();
}

double DataModelPitchShiftDevice::getLatencyMs() const
{
    return AnalysisSizeChoice::latencyMs (*analysisSize);
}

double DataModelPitchShiftDevice::getLatencySamples (double sampleRate) const
{
    // At 48 kHz, "Smooth" gives 48 ms, which is 2304 samples, beside a 2048-sample frame.
    return AnalysisSizeChoice::reportedLatencySamples (*analysisSize, sampleRate);
}

std::unique_ptr<SynthUnitBase> DataModelPitchShiftDevice::createSynthUnit()
{
    return std::make_unique<SynthPitchShiftDevice> (*this);
}
} // namespace tarvex
