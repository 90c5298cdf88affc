/*
 * Finds a document's band-split device by name and that device's "lphase" switch. Indices become
 * pointers through checked casts, so an index of the wrong kind or out of range gives null.
 */
#include "SplitDevice.h"

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"

#include <algorithm>

namespace quorvane
{
namespace core = tarvexlib::TarvexCore;

namespace
{
    tarvex::DataModelDeviceBase* deviceAt (const tarvex::TarvexDataModel& document, int deviceIndex)
    {
        // dynamic_cast gives null when the element is no device, and callers read that as "no
        // device".
        return dynamic_cast<tarvex::DataModelDeviceBase*> (document.getDevices().getElement (deviceIndex));
    }
} // namespace

SplitDevice SplitDevice::find (const tarvex::TarvexDataModel& document)
{
    return { core::findDeviceIndex (document, "2 Band Split"), core::findDeviceIndex (document, "3 Band Split") };
}

int SplitDevice::findLinearPhaseIndex (const tarvex::TarvexDataModel& document, int deviceIndex)
{
    // Any negative result is folded into -1, the single "none" value.
    return std::max (-1, core::findBoolParameterIndex (deviceAt (document, deviceIndex), "lphase"));
}

tarvex::DataModelBool* SplitDevice::linearPhaseSwitch (const tarvex::TarvexDataModel& document, int deviceIndex, int parameterIndex)
{
    auto* device = deviceAt (document, deviceIndex);
    // Rejects -1 and any index past the children; with three children, index 3 is refused.
    if (device == nullptr || ! juce::isPositiveAndBelow (parameterIndex, (int) device->getChildren().size()))
        return nullptr;
    return dynamic_cast<tarvex::DataModelBool*> (device->getChildren()[(size_t) parameterIndex]);
}
} // namespace quorvane
