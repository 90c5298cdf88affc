/*
 * Maps one input value per sample. update copies the committed curve type, the bipolar and reverse
 * flags and the curve view once per block. process reads only those members and the targets, and
 * publish passes the input to the curve as its play position.
 */
#include "SynthMappingModSource.h"

#include "catalogue/sources/DataModelMappingModSource.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/CurveShape.h"

namespace tarvex
{
SynthMappingModSource::SynthMappingModSource (DataModelMappingModSource& mappingSource)
    : SynthModSourceBase (mappingSource, mappingSource.outputValue),
      input (*this, mappingSource.getInput()),
      shapeAmount (*this, mappingSource.getShapeAmount()),
      depth (*this, mappingSource.getDepth()),
      source (mappingSource)
{
    installDirectProcessCommand (*this);
}

void SynthMappingModSource::update()
{
    const int type = source.getCurveType().committedValue;
    bipolar = source.getBipolar().committedValue;
    curveMode = type == DataModelMappingModSource::customCurve;
    curve = source.getCurve().getCommittedView (false);
    // Shapes count from curve type 1, so type 3 gives shape 2; in curve mode this value is set but
    // never read.
    shapeType = type - 1;
    reverse = source.getReverse().committedValue;
}

void SynthMappingModSource::process()
{
    const float x = input.value;

    if (curveMode)
    {
        const float y = evaluateUserCurve (curve, x);
        modulationOutputs[0] = bipolar ? y - 0.5f : y;
        return;
    }

    const float y = applyCurveShape (shapeType, shapeAmount.value, reverse ? 1.0f - x : x);
    // Centring comes before depth: y 0.9, bipolar, depth 0.5 gives (0.9 - 0.5) x 0.5 = 0.2.
    modulationOutputs[0] = (bipolar ? y - 0.5f : y) * depth.value;
}

void SynthMappingModSource::publish()
{
    SynthModSourceBase::publish();
    source.getCurve().playPosition = input.value;
}
} // namespace tarvex
