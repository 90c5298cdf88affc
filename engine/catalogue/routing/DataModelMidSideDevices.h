#pragma once

#include "catalogue/DataModelStatelessDevice.h"

namespace tarvex
{
class SynthMsSplitDevice;
class SynthMsMergeDevice;
class SynthMsCodecDevice;

// The mid/side devices: no parameters, no state, grid ports as their records give them. They
// differ only in the runtime unit they make.
template <typename SynthUnit>
class DataModelMidSideDevice final : public DataModelStatelessDevice
{
public:
    DataModelMidSideDevice (int typeId, const juce::ValueTree& source)
        : DataModelStatelessDevice (typeId, source, false) {}

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};

using DataModelMsSplitDevice = DataModelMidSideDevice<SynthMsSplitDevice>;   // "M/S Split", 1 in, 2 out
using DataModelMsMergeDevice = DataModelMidSideDevice<SynthMsMergeDevice>;   // "M/S Merge", 2 in, 1 out

// "M/S Decode" and "M/S Encode" are one operation: the sum/difference matrix is its own inverse
// (up to its scale), so both types make the same runtime unit.
using DataModelMsDecodeDevice = DataModelMidSideDevice<SynthMsCodecDevice>;
using DataModelMsEncodeDevice = DataModelMidSideDevice<SynthMsCodecDevice>;
} // namespace tarvex
