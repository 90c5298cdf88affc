#pragma once

#include "DeviceTypeRegistry.h"
#include "ModSourceTypeRegistry.h"

#include <vector>

namespace tarvex
{
// Where a type's code lives. Its family folder has the same name under engine/catalogue/ (the
// document class, which the factory constructs) and engine/units/ (the runtime class, which the
// document class's createSynthUnit makes). A class template that serves several types is named
// with its argument.
struct UnitTypeCode
{
    const char* family;
    const char* documentClass;
    const char* runtimeClass;
};

template <typename TypeInfo>
struct RegisteredType
{
    TypeInfo info;
    UnitTypeCode code;
};

// Every registered type in id order, with its code, for the tools that list them. The rows are
// the registries' own: DeviceTypeRegistry.cpp and ModSourceTypeRegistry.cpp define these.
std::vector<RegisteredType<DeviceTypeInfo>> getRegisteredDeviceTypes();
std::vector<RegisteredType<ModSourceTypeInfo>> getRegisteredModSourceTypes();
} // namespace tarvex
