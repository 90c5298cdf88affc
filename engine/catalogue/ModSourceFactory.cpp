#include "ModSourceFactory.h"

#include "UnitFactory.h"

namespace tarvex
{
namespace
{
// The class of each modulation-source type id. A new type includes its header above and adds its
// case, e.g.
//     case 100: return std::make_unique<DataModelArModSource> (typeId, source);
std::unique_ptr<DataModelModSourceBase> constructModSource (int typeId, [[maybe_unused]] const juce::ValueTree& source)
{
    switch (typeId)
    {
        default: return nullptr;
    }
}
} // namespace

DataModelModSourceBase::Ptr createModSource (int typeId, const juce::ValueTree& source)
{
    return UnitFactory::withParameters (constructModSource (typeId, source));
}
} // namespace tarvex
