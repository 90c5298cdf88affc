/*
 * Builds the ADSR's ten stage parameters from three helpers, so the timed stages share range and
 * step and each moving stage gets a matching shape type and amount. It then adds the depth and
 * makes the runtime unit, which writes stagePosition.
 */
#include "DataModelAdsrModSource.h"

#include "catalogue/CurveShapeText.h"
#include "units/sources/SynthAdsrModSource.h"

namespace tarvex
{
namespace
{
std::unique_ptr<DataModelTimeSource> makeStageTime (const char* key)
{
    // Defaults to 0.1 s, ranges 0..10 s with a step of 0.00001 s, in duration mode.
    return std::make_unique<DataModelTimeSource> (key, DataModelTimeSource::durationMode, 0.1f, 0.0f, 10.0f, 0.00001f);
}

std::unique_ptr<DataModelInt> makeShapeType (const char* key)
{
    // Six shapes, 0..5, named by curveShapeToText, with 0 as the default.
    return std::make_unique<DataModelInt> (key, 0, 0, 5, 1, curveShapeToText);
}

std::unique_ptr<DataModelFloat> makeShapeAmount (const char* key)
{
    // Amount 0..1, with 0.5 as the default.
    return std::make_unique<DataModelFloat> (key, 0.5f, 0.0f, 1.0f, 0.01f);
}
} // namespace

DataModelAdsrModSource::DataModelAdsrModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelAdsrModSource::createParameters()
{
    attack = addParameter (makeStageTime ("atkts"));
    decay = addParameter (makeStageTime ("dects"));
    // Sustain is a level rather than a time, so it takes a plain 0..1 float instead of the
    // stage-time helper.
    sustain = addParameter (std::make_unique<DataModelFloat> ("suslevel", 0.5f, 0.0f, 1.0f, 0.001f));
    release = addParameter (makeStageTime ("relts"));
    attackShapeType = addParameter (makeShapeType ("atkctpe"));
    attackShape = addParameter (makeShapeAmount ("atkcshp"));
    decayShapeType = addParameter (makeShapeType ("decctpe"));
    decayShape = addParameter (makeShapeAmount ("deccshp"));
    releaseShapeType = addParameter (makeShapeType ("relctpe"));
    releaseShape = addParameter (makeShapeAmount ("relcshp"));
    // Stored under "gain" but shown as Depth; it is the only modulatable control here.
    depth = addModTarget (std::make_unique<DataModelGenericModTarget> ("gain", 1.0f, 0.0f, 1.0f, 0.001f), "Depth");
}

std::unique_ptr<SynthUnitBase> DataModelAdsrModSource::createSynthUnit()
{
    return std::make_unique<SynthAdsrModSource> (*this);
}
} // namespace tarvex
