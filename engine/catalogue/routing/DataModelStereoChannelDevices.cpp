/*
 * Split and Merge share one swap switch created in their common base; each subclass only chooses
 * its runtime unit.
 */
#include "DataModelStereoChannelDevices.h"

#include "units/routing/SynthStereoMergeDevice.h"
#include "units/routing/SynthStereoSplitDevice.h"

namespace tarvex
{
void DataModelStereoChannelDevice::createParameters()
{
    // No commit gate is added, so a change is committed at once.
    swapChannels = addParameter (std::make_unique<DataModelBool> ("swapc", false));
}

std::unique_ptr<SynthUnitBase> DataModelStereoSplitDevice::createSynthUnit()
{
    return std::make_unique<SynthStereoSplitDevice> (*this);
}

std::unique_ptr<SynthUnitBase> DataModelStereoMergeDevice::createSynthUnit()
{
    return std::make_unique<SynthStereoMergeDevice> (*this);
}
} // namespace tarvex
