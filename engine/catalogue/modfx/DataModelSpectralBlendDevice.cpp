/*
 * Declares the "Vocoder" controls, names its two modes and reports latency from the fixed 12 ms
 * and the runtime unit's transform size at the given rate, so the reported figure follows the
 * frame the unit actually uses.
 */
#include "DataModelSpectralBlendDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/dsp/TransformLatency.h"
#include "units/modfx/SynthSpectralBlendDevice.h"

#include <array>

namespace tarvex
{
DataModelSpectralBlendDevice::DataModelSpectralBlendDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelSpectralBlendDevice::modeToText (int modeIndex)
{
    // Indexed by Mode: adaptive is 0, direct is 1.
    static constexpr std::array<const char*, 2> names { "Adaptive", "Direct" };
    return choiceText (names, modeIndex);
}

void DataModelSpectralBlendDevice::createParameters()
{
    // Switching between Adaptive and Direct waits for silence before it commits.
    mode = addParameter (std::make_unique<DataModelInt> ("tpe", adaptive, adaptive, direct, 1, modeToText));
    mode->addCommitGate (CommitGate::silenced);

    resolution = addModTarget (std::make_unique<DataModelGenericModTarget> ("reso", 0.25f, 0.0f, 1.0f, 0.001f), "Resolution");
    attack = addModTarget (std::make_unique<DataModelGenericModTarget> ("atk", 0.1f, 0.0f, 1.0f, 0.001f), "Attack");
    release = addModTarget (std::make_unique<DataModelGenericModTarget> ("rls", 0.25f, 0.0f, 1.0f, 0.001f), "Release");
    // Shift runs -24..24 semitones, two octaves either way, starting at 0.
    shift = addModTarget (std::make_unique<DataModelGenericModTarget> ("shift", 0.0f, -24.0f, 24.0f, 0.001f), "Shift");
    // Boost is in decibels, 0..48, starting at 12 dB.
    boost = addModTarget (std::make_unique<DataModelDecibelGainModTarget> ("outgain", 12.0f, 0.0f, 48.0f), "Boost");
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    makeOnSwitchLive();
}

double DataModelSpectralBlendDevice::getLatencySamples (double sampleRate) const
{
    // At 48 kHz the fixed part is 12 ms × 48 = 576 samples, passed alongside the unit's frame
    // size.
    return TransformLatency::reported (latencyMs, sampleRate, SynthSpectralBlendDevice::fftSizeFor (sampleRate));
}

std::unique_ptr<SynthUnitBase> DataModelSpectralBlendDevice::createSynthUnit()
{
    return std::make_unique<SynthSpectralBlendDevice> (*this);
}
} // namespace tarvex
