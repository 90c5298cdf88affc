/*
 * Declares the noise generator's type, gain and clock rate, makes its on switch live and creates
 * its runtime unit.
 */
#include "DataModelNoiseDevice.h"

#include "GeneratorLevels.h"
#include "datamodel/ChoiceText.h"
#include "units/generators/SynthNoiseDevice.h"

#include <array>

namespace tarvex
{
DataModelNoiseDevice::DataModelNoiseDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelNoiseDevice::noiseTypeToText (int type)
{
    static constexpr std::array<const char*, 3> names { "White", "Pink", "Retro" };
    // One name per NoiseType value, in enum order.
    return choiceText (names, type);
}

void DataModelNoiseDevice::createParameters()
{
    // The range white..retro (0..2), with step 1, matches the three names. A new device starts as
    // white noise.
    noiseType = addParameter (std::make_unique<DataModelInt> ("noisetpe", white, white, retro, 1, noiseTypeToText));
    gain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("gain", GeneratorLevels::defaultGain));
    // Defaults to 523.25 Hz, within a range of 20..16000 Hz.
    rate = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("rate", 523.25f, 20.0f, 16000.0f));
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelNoiseDevice::createSynthUnit()
{
    return std::make_unique<SynthNoiseDevice> (*this);
}
} // namespace tarvex
