/*
 * Creates the Smooth source's input, rise and fall targets, its bipolar switch and its display
 * buffer, and a runtime unit that is given this object.
 */
#include "DataModelFilterModSource.h"

#include "units/sources/SynthFilterModSource.h"

namespace tarvex
{
DataModelFilterModSource::DataModelFilterModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelFilterModSource::createParameters()
{
    input = addModTarget (makeInputModTarget (0.0f), "Input");
    // Rise defaults to 0.01 and fall to 0.025, both in 0..1 with 0.0001 steps.
    rise = addModTarget (std::make_unique<DataModelGenericModTarget> ("atk", 0.01f, 0.0f, 1.0f, 0.0001f), "Rise");
    fall = addModTarget (std::make_unique<DataModelGenericModTarget> ("rls", 0.025f, 0.0f, 1.0f, 0.0001f), "Fall");
    bipolar = addParameter (std::make_unique<DataModelBool> ("bipol", false));
    // Built directly rather than through addParameter, as one channel of displaySize (16384)
    // samples.
    display = std::make_unique<DataModelUiFeedbackAudioBuffer> ("uibuf", 1, displaySize);
}

std::unique_ptr<SynthUnitBase> DataModelFilterModSource::createSynthUnit()
{
    return std::make_unique<SynthFilterModSource> (*this);
}
} // namespace tarvex
