/*
 * Constructs the Core Macro source, which adds no parameters, and makes its runtime unit from this
 * object.
 */
#include "DataModelCoreMacroModSource.h"

#include "units/sources/SynthCoreMacroModSource.h"

namespace tarvex
{
DataModelCoreMacroModSource::DataModelCoreMacroModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

std::unique_ptr<SynthUnitBase> DataModelCoreMacroModSource::createSynthUnit()
{
    return std::make_unique<SynthCoreMacroModSource> (*this);
}
} // namespace tarvex
