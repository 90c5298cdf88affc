/*
 * Declares the Basic Verb's six controls and makes its runtime unit. Size, damping, width and
 * dry/wet are modulation targets under the names shown; the delay scale and modulation amount are
 * plain parameters, so they cannot be modulated.
 */
#include "DataModelReverbDevice.h"

#include "units/reverb/SynthReverbDevice.h"

namespace tarvex
{
DataModelReverbDevice::DataModelReverbDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelReverbDevice::createParameters()
{
    size = addModTarget (std::make_unique<DataModelGenericModTarget> ("sz", 0.5f, 0.0f, 1.0f, 0.001f), "Size");
    damping = addModTarget (std::make_unique<DataModelGenericModTarget> ("damp", 0.2f, 0.0f, 1.0f, 0.001f), "Damp");
    width = addModTarget (std::make_unique<DataModelGenericModTarget> ("stwidth", 1.0f, 0.0f, 1.0f, 0.001f), "Width");
    // 0.5 to 1.5 around 1, so the comb delays can at most halve or grow by half.
    delayScale = addParameter (std::make_unique<DataModelFloat> ("mscale", 1.0f, 0.5f, 1.5f, 0.01f));
    modulation = addParameter (std::make_unique<DataModelFloat> ("mint", 0.1f, 0.0f, 1.0f, 0.01f));
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 0.25f, 0.0f, 1.0f, 0.001f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelReverbDevice::createSynthUnit()
{
    return std::make_unique<SynthReverbDevice> (*this);
}
} // namespace tarvex
