#include "DeviceFactory.h"

namespace tarvex
{
namespace
{
template <typename Device>
std::unique_ptr<DataModelDeviceBase> make (int typeId, const juce::ValueTree& source)
{
    return std::make_unique<Device> (typeId, source);
}

// The class of each device type id. A new type adds its header above and one line here, e.g.
//     case 1501: return make<DataModelExpGainDevice> (typeId, source);
// Side-chain variants name their own class, which shares its base type's parameters.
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
    auto device = constructDevice (typeId, source);

    if (device == nullptr)
        return nullptr;

    device->createParameters();
    return device.release();
}
} // namespace tarvex
