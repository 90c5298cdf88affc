#include "DeviceFactory.h"

#include "UnitFactory.h"

namespace tarvex
{
namespace
{
// The class of each device type id. A new type includes its header above and adds its case, e.g.
//     case 1501: return std::make_unique<DataModelExpGainDevice> (typeId, source);
// Side-chain variants construct their own class, which shares its base type's parameters.
std::unique_ptr<DataModelDeviceBase> constructDevice (int typeId, [[maybe_unused]] const juce::ValueTree& source)
{
    switch (typeId)
    {
        default: return nullptr;
    }
}
} // namespace

DataModelDeviceBase::Ptr createDevice (int typeId, const juce::ValueTree& source)
{
    return UnitFactory::withParameters (constructDevice (typeId, source));
}
} // namespace tarvex
