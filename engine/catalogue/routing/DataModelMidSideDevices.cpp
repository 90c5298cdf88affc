/*
 * Defines the template's one method and instantiates it for the three runtime units, so the header
 * needs only forward declarations.
 */
#include "DataModelMidSideDevices.h"

#include "units/routing/SynthMidSideDevices.h"

namespace tarvex
{
template <typename SynthUnit>
std::unique_ptr<SynthUnitBase> DataModelMidSideDevice<SynthUnit>::createSynthUnit()
{
    return std::make_unique<SynthUnit> (*this);
}

// Decode and Encode share the codec instantiation, so three lines cover four device types.
template class DataModelMidSideDevice<SynthMsSplitDevice>;
template class DataModelMidSideDevice<SynthMsMergeDevice>;
template class DataModelMidSideDevice<SynthMsCodecDevice>;
} // namespace tarvex
