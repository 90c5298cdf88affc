#pragma once

#include "catalogue/DataModelDeviceBase.h"

namespace tarvex
{
// The side-chain variants of the dynamics types have a second input, which feeds the detector.
inline bool hasSideChainInput (const DataModelDeviceBase& device) noexcept { return device.typeInfo.numInputs == 2; }

inline int detectorPort (const DataModelDeviceBase& device) noexcept { return hasSideChainInput (device) ? 1 : 0; }
} // namespace tarvex
