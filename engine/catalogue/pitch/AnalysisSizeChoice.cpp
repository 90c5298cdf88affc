/*
 * Builds the shared "ffts" choice and turns a size into a frame length and latency samples, using
 * the live value for reporting and the committed one for the runtime.
 */
#include "AnalysisSizeChoice.h"

#include "datamodel/DataModelTypes.h"
#include "units/dsp/TransformLatency.h"

namespace tarvex
{
std::unique_ptr<DataModelInt> AnalysisSizeChoice::create()
{
    // Defaults to 1, "Smooth", over 0..1.
    auto value = std::make_unique<DataModelInt> ("ffts", 1, 0, 1, 1, toText);
    value->addCommitGate (CommitGate::silenced);
    value->addInvalidationChannel (InvalidationChannel::latency);
    return value;
}

double AnalysisSizeChoice::reportedLatencySamples (const DataModelInt& value, double sampleRate)
{
    return TransformLatency::reported (latencyMs (value), sampleRate, frameLengthFor (liveSize (value), sampleRate));
}

int AnalysisSizeChoice::frameLengthFor (int size, double rate) noexcept
{
    // Example: size 0 at 44.1 kHz gives 1024 × 44100 / 48000 = 940.8, truncated to 940 and raised
    // to 1024; size 1 at 96 kHz gives exactly 4096.
    return juce::nextPowerOfTwo ((int) ((size != 0 ? 2048.0 : 1024.0) * rate / 48000.0));
}

int AnalysisSizeChoice::latencySamplesFor (int size, double rate) noexcept
{
    return TransformLatency::realised (latencyMsFor (size), rate, frameLengthFor (size, rate));
}
} // namespace tarvex
