/*
 * Builds the Change source's five parameters and its runtime unit. "input" is a modulation target
 * labelled "Input", so assignments from other sources feed it; the rest are plain parameters.
 * createSynthUnit hands this object to SynthChangeAnalyzerModSource.
 */
#include "DataModelChangeAnalyzerModSource.h"

#include "catalogue/CurveShapeText.h"
#include "units/sources/SynthChangeAnalyzerModSource.h"

namespace tarvex
{
DataModelChangeAnalyzerModSource::DataModelChangeAnalyzerModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelChangeAnalyzerModSource::createParameters()
{
    // Rests at 0.5 in 0..1 with 0.001 steps.
    input = addModTarget (std::make_unique<DataModelGenericModTarget> ("input", 0.5f, 0.0f, 1.0f, 0.001f), "Input");
    smoothing = addParameter (std::make_unique<DataModelFloat> ("smooth", 0.1f, 0.0f, 1.0f, 0.01f));
    // On by default; isBipolar reports its committed value.
    bipolar = addParameter (std::make_unique<DataModelBool> ("cbipol", true));
    responseType = addParameter (std::make_unique<DataModelInt> ("resctpe", 0, 0, 5, 1, curveShapeToText));
    responseShape = addParameter (std::make_unique<DataModelFloat> ("rescshp", 0.5f, 0.0f, 1.0f, 0.01f));
}

std::unique_ptr<SynthUnitBase> DataModelChangeAnalyzerModSource::createSynthUnit()
{
    return std::make_unique<SynthChangeAnalyzerModSource> (*this);
}
} // namespace tarvex
