/*
 * Declares the sine oscillator's gain and frequency targets, makes its on switch live and creates
 * its runtime unit.
 */
#include "DataModelTestDevice.h"

#include "GeneratorLevels.h"
#include "units/generators/SynthTestDevice.h"

namespace tarvex
{
DataModelTestDevice::DataModelTestDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelTestDevice::createParameters()
{
    // The default level is GeneratorLevels::defaultGain, the same as the other generators here.
    gain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("gain", GeneratorLevels::defaultGain));
    // Starts at 440 Hz.
    frequency = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("freq", 440.0f, 16.0f, 16000.0f));
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelTestDevice::createSynthUnit()
{
    return std::make_unique<SynthTestDevice> (*this);
}
} // namespace tarvex
