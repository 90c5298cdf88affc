#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tarvex
{
// What the device and modulation-source factories share: a switch over the type ids picks the
// class and constructs it (DeviceFactory.cpp, ModSourceFactory.cpp); then the new unit declares its
// parameters, once, and goes to the caller with no reference taken yet by anyone else.
struct UnitFactory
{
    template <typename UnitBase>
    static typename UnitBase::Ptr withParameters (std::unique_ptr<UnitBase> unit)
    {
        if (unit == nullptr)
            return nullptr;

        unit->createParameters();
        return unit.release();
    }
};
} // namespace tarvex
