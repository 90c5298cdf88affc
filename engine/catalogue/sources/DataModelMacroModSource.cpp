/*
 * Creates the Macro source's single index parameter and a runtime unit that is given this object.
 */
#include "DataModelMacroModSource.h"

#include "runtime/HostValues.h"
#include "units/sources/SynthMacroModSource.h"

namespace tarvex
{
DataModelMacroModSource::DataModelMacroModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelMacroModSource::createParameters()
{
    // The range is 0..numMacros - 1, so with six macros the indices run 0..5. The source follows
    // macro 0 by default.
    macroIndex = addParameter (std::make_unique<DataModelInt> ("midx", 0, 0, HostValues::numMacros - 1, 1));
}

std::unique_ptr<SynthUnitBase> DataModelMacroModSource::createSynthUnit()
{
    return std::make_unique<SynthMacroModSource> (*this);
}
} // namespace tarvex
