#pragma once

#include "DevicePortMeters.h"
#include "SynthUnitBase.h"

namespace tarvex
{
class DataModelUnitBase;

// The base of every runtime device. It reads its document unit's committed values through pointers
// and never owns or deletes the document unit; its publish raises the document's port meters.
class SynthDeviceBase : public SynthUnitBase
{
public:
    // unit: the device's document object; meters: the port-meter block that object keeps.
    SynthDeviceBase (DataModelUnitBase& unit, DevicePortMeters& meters);

    // Per block: raises each document peak of the type's ports to the runtime peak since the last
    // publish, and restarts the runtime peaks.
    void publish() override;

    DataModelUnitBase* const documentUnit;

private:
    DevicePortMeters& portMeters;
};
} // namespace tarvex
