/*
 * Declares the AR envelope's three times through one helper that differs only in its default, and
 * makes the per-voice runtime unit.
 */
#include "DataModelArModSource.h"

#include "units/sources/SynthArModSource.h"

namespace tarvex
{
namespace
{
std::unique_ptr<DataModelTimeSource> makeStageTime (const char* key, float defaultSeconds)
{
    // 0..10 s with a 1 ms step, coarser than the ADSR's.
    return std::make_unique<DataModelTimeSource> (key, DataModelTimeSource::durationMode, defaultSeconds, 0.0f, 10.0f, 0.001f);
}
} // namespace

DataModelArModSource::DataModelArModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelArModSource::createParameters()
{
    // Attack and release start at 1 ms, and hold starts at 0.
    attack = addParameter (makeStageTime ("atkts", 0.001f));
    hold = addParameter (makeStageTime ("holdts", 0.0f));
    release = addParameter (makeStageTime ("relts", 0.001f));
}

std::unique_ptr<SynthUnitBase> DataModelArModSource::createSynthUnit()
{
    return std::make_unique<SynthArModSource> (*this);
}
} // namespace tarvex
