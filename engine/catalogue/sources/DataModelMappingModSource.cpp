/*
 * Creates the Mapping source's modulatable input, shape and depth, its bipolar and reverse
 * switches, the curve type and the drawn curve. It also labels the curve types: "Custom" for the
 * drawn curve, response-shape names for the rest.
 */
#include "DataModelMappingModSource.h"

#include "catalogue/CurveShapeText.h"
#include "catalogue/PlayedUserCurve.h"
#include "units/sources/SynthMappingModSource.h"

namespace tarvex
{
DataModelMappingModSource::DataModelMappingModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelMappingModSource::createParameters()
{
    input = addModTarget (makeInputModTarget (0.0f), "Input");
    // The shape defaults to 0.5 in 0..1.
    shape = addModTarget (std::make_unique<DataModelGenericModTarget> ("cshp", 0.5f, 0.0f, 1.0f, 0.001f), "Shape");
    depth = addModTarget (std::make_unique<DataModelGenericModTarget> ("gain", 1.0f, 0.0f, 1.0f, 0.001f), "Depth");
    bipolar = addParameter (std::make_unique<DataModelBool> ("cbipol", false));
    reverse = addParameter (std::make_unique<DataModelBool> ("crev", false));
    // Defaults to customCurve within a range of 0..6.
    curveType = addParameter (std::make_unique<DataModelInt> ("ctpe", customCurve, 0, 6, 1, curveTypeToText));
    curve = addParameter (makePlayedUserCurve (0.0f, {}, 1.0f)); // the identity
}

juce::String DataModelMappingModSource::curveTypeToText (int type)
{
    // Any type other than customCurve is shifted down by one before curveShapeToText, so type 3
    // shows the label of response shape 2.
    return type == customCurve ? juce::String ("Custom") : curveShapeToText (type - 1);
}

std::unique_ptr<SynthUnitBase> DataModelMappingModSource::createSynthUnit()
{
    return std::make_unique<SynthMappingModSource> (*this);
}
} // namespace tarvex
