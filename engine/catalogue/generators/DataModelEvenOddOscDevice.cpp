/*
 * Declares the feedback oscillator's gain, frequency, colour and harmonics targets, makes its on
 * switch live and creates its runtime unit.
 */
#include "DataModelEvenOddOscDevice.h"

#include "GeneratorLevels.h"
#include "units/generators/SynthEvenOddOscDevice.h"

namespace tarvex
{
DataModelEvenOddOscDevice::DataModelEvenOddOscDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelEvenOddOscDevice::createParameters()
{
    // The level comes from GeneratorLevels::defaultGain, shared by the generators.
    gain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("gain", GeneratorLevels::defaultGain));
    frequency = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("freq", 440.0f, 16.0f, 16000.0f));
    // The default of 1, the top of 0..1, starts at full feedback depth.
    colour = addModTarget (std::make_unique<DataModelGenericModTarget> ("color", 1.0f, 0.0f, 1.0f, 0.001f), "Color");
    // Also defaulting to 1, the blend starts at the square-like end.
    harmonics = addModTarget (std::make_unique<DataModelGenericModTarget> ("harmonics", 1.0f, 0.0f, 1.0f, 0.001f), "Harmonics");
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelEvenOddOscDevice::createSynthUnit()
{
    return std::make_unique<SynthEvenOddOscDevice> (*this);
}
} // namespace tarvex
