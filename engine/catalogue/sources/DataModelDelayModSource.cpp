/*
 * Creates the Delay source's input target, delay time and bipolar switch, and a runtime unit that
 * is given this object.
 */
#include "DataModelDelayModSource.h"

#include "units/sources/SynthDelayModSource.h"

namespace tarvex
{
DataModelDelayModSource::DataModelDelayModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelDelayModSource::createParameters()
{
    // Starts at 0, unlike the Change source's input, which starts at 0.5.
    input = addModTarget (std::make_unique<DataModelGenericModTarget> ("input", 0.0f, 0.0f, 1.0f, 0.001f), "Input");
    // Duration mode, 0 to 5 s in 10 µs steps, defaulting to no delay.
    delayTime = addParameter (std::make_unique<DataModelTimeSource> ("dlytme", DataModelTimeSource::durationMode, 0.0f, 0.0f, 5.0f, 0.00001f));
    // Unipolar by default.
    bipolar = addParameter (std::make_unique<DataModelBool> ("cbipol", false));
}

std::unique_ptr<SynthUnitBase> DataModelDelayModSource::createSynthUnit()
{
    return std::make_unique<SynthDelayModSource> (*this);
}
} // namespace tarvex
