#include "DataModelCoreMacroModSource.h"

#include "runtime/SynthUnitBase.h"

namespace tarvex
{
DataModelCoreMacroModSource::DataModelCoreMacroModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

std::unique_ptr<SynthUnitBase> DataModelCoreMacroModSource::createSynthUnit()
{
    return nullptr; // no runtime control source yet: the builder refuses a graph that needs one
}
} // namespace tarvex
