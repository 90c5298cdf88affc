/*
 * Creates the Curve source's duration, release trigger, depth target and drawn curve, and a
 * runtime unit that is given this object.
 */
#include "DataModelCurveModSource.h"

#include "catalogue/PlayedUserCurve.h"
#include "units/sources/SynthCurveModSource.h"

namespace tarvex
{
DataModelCurveModSource::DataModelCurveModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelCurveModSource::createParameters()
{
    // Duration mode, 1 s by default, from 1 ms to 10 s in 1 ms steps.
    duration = addParameter (std::make_unique<DataModelTimeSource> ("durts", DataModelTimeSource::durationMode, 1.0f, 0.001f, 10.0f, 0.001f));
    releaseTrigger = addParameter (std::make_unique<DataModelBool> ("rltrg", false));
    // Modulatable depth under the key "gain", full (1.0) by default.
    depth = addModTarget (std::make_unique<DataModelGenericModTarget> ("gain", 1.0f, 0.0f, 1.0f, 0.001f), "Depth");
    curve = addParameter (makePlayedUserCurve (1.0f, {}, 0.0f)); // a falling line
}

std::unique_ptr<SynthUnitBase> DataModelCurveModSource::createSynthUnit()
{
    return std::make_unique<SynthCurveModSource> (*this);
}
} // namespace tarvex
