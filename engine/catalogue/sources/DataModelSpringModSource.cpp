/*
 * Creates the spring source's three modulation targets, its blend, output mode and bipolar
 * settings, and the two-channel display buffer. It also builds the runtime unit.
 */
#include "DataModelSpringModSource.h"

#include "units/sources/SynthSpringModSource.h"

namespace tarvex
{
DataModelSpringModSource::DataModelSpringModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelSpringModSource::createParameters()
{
    // The input target rests at 0.5, the centre around which offset mode measures.
    input = addModTarget (makeInputModTarget (0.5f), "Input");
    stiffness = addModTarget (std::make_unique<DataModelGenericModTarget> ("stiff", 0.25f, 0.0f, 2.0f, 0.001f), "Tension");
    damping = addModTarget (std::make_unique<DataModelGenericModTarget> ("damp", 0.4f, 0.0f, 1.0f, 0.001f), "Damping");
    blend = addParameter (std::make_unique<DataModelFloat> ("blend", 1.0f, 0.0f, 1.0f, 0.001f));
    outputMode = addParameter (std::make_unique<DataModelInt> ("outmde", 0, 0, 1, 1, outputModeToText));
    bipolar = addParameter (std::make_unique<DataModelBool> ("bipol", false));
    // The display buffer is not passed to addParameter, so it is kept outside the parameter list.
    // It holds two channels of displaySize (16384) samples each.
    display = std::make_unique<DataModelUiFeedbackAudioBuffer> ("uibuf", 2, displaySize);
}

juce::String DataModelSpringModSource::outputModeToText (int mode)
{
    // Only 0 reads as position; 1, or any other value, reads as offset.
    return mode == springPosition ? "Spring Position" : "Spring Offset";
}

std::unique_ptr<SynthUnitBase> DataModelSpringModSource::createSynthUnit()
{
    return std::make_unique<SynthSpringModSource> (*this);
}
} // namespace tarvex
