#pragma once

#include "catalogue/DataModelStatelessDevice.h"

namespace tarvex
{
// "St Split" and "St Merge": take a stereo signal apart into its two channels, or put two signals
// together as the channels of one. "swapc" exchanges the sides; it is committed at once and read
// once per block.
class DataModelStereoChannelDevice : public DataModelStatelessDevice
{
public:
    DataModelStereoChannelDevice (int typeId, const juce::ValueTree& source)
        : DataModelStatelessDevice (typeId, source, true) {}

    DataModelBool& getSwapChannels() const noexcept { return *swapChannels; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelBool> swapChannels; // "swapc"
};

// One stereo input; the left channel on output port 0 and the right on port 1, each as dual mono.
class DataModelStereoSplitDevice final : public DataModelStereoChannelDevice
{
public:
    using DataModelStereoChannelDevice::DataModelStereoChannelDevice;
    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};

// Two inputs; the mono sum of input port 0 becomes the left channel, that of port 1 the right.
class DataModelStereoMergeDevice final : public DataModelStereoChannelDevice
{
public:
    using DataModelStereoChannelDevice::DataModelStereoChannelDevice;
    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};
} // namespace tarvex
