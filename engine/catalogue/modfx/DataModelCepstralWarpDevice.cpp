/*
 * Declares the "Timbre" device's four controls, names its warp modes and reports latency by
 * handing the fixed 24 ms and the runtime unit's own transform size to TransformLatency, so the
 * model and the unit agree on the frame at each rate.
 */
#include "DataModelCepstralWarpDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/dsp/TransformLatency.h"
#include "units/modfx/SynthCepstralWarpDevice.h"

#include <array>

namespace tarvex
{
DataModelCepstralWarpDevice::DataModelCepstralWarpDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelCepstralWarpDevice::warpModeToText (int modeIndex)
{
    // Listed in WarpMode order, formantShift at index 0 through quirk2 at 3, because the mode
    // value itself is the index.
    static constexpr std::array<const char*, 4> names { "Formant Shift", "Brightness", "Quirk 1", "Quirk 2" };
    return choiceText (names, modeIndex);
}

void DataModelCepstralWarpDevice::createParameters()
{
    amount = addModTarget (std::make_unique<DataModelGenericModTarget> ("amount", 1.0f, 0.0f, 1.0f, 0.001f), "Amount");
    warp = addModTarget (std::make_unique<DataModelGenericModTarget> ("warp", 0.0f, -1.0f, 1.0f, 0.001f), "Warp");
    // Unlike the choices in the other devices here, no silence commit gate is added to this one.
    warpMode = addParameter (std::make_unique<DataModelInt> ("wpmode", formantShift, formantShift, quirk2, 1, warpModeToText));
    resolution = addModTarget (std::make_unique<DataModelGenericModTarget> ("res", 0.5f, 0.0f, 1.0f, 0.001f), "Res");
    makeOnSwitchLive();
}

double DataModelCepstralWarpDevice::getLatencySamples (double sampleRate) const
{
    return TransformLatency::reported (latencyMs, sampleRate, SynthCepstralWarpDevice::fftSizeFor (sampleRate));
}

std::unique_ptr<SynthUnitBase> DataModelCepstralWarpDevice::createSynthUnit()
{
    return std::make_unique<SynthCepstralWarpDevice> (*this);
}
} // namespace tarvex
