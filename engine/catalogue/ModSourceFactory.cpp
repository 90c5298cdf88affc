#include "ModSourceFactory.h"

namespace tarvex
{
namespace
{
template <typename ModSource>
std::unique_ptr<DataModelModSourceBase> make (int typeId, const juce::ValueTree& source)
{
    return std::make_unique<ModSource> (typeId, source);
}

// The class of each modulation-source type id. A new type adds its header above and one line
// here, e.g.
//     case 100: return make<DataModelArModSource> (typeId, source);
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
    auto modSource = constructModSource (typeId, source);

    if (modSource == nullptr)
        return nullptr;

    modSource->createParameters();
    return modSource.release();
}
} // namespace tarvex
