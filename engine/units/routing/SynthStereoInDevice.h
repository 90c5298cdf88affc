#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"

namespace tarvex
{
class DataModelDeviceBase;

// Copies input port 0 to output port 0 while the device is "on", and silence otherwise. The build
// wires port 0 to the runtime's buses: Stereo In reads the plug-in's input, Sidechain In its side
// chain, and the runtime reads Stereo Out's output as the plug-in's output.
class SynthStereoInDevice final : public SynthDeviceBase
{
public:
    explicit SynthStereoInDevice (DataModelDeviceBase& device);

    void process() override;

private:
    // Gated: it changes only while the engine is silent, but costs nothing to read every sample.
    const CommittedValue<bool>& on;
};

using SynthSidechainInDevice = SynthStereoInDevice;
using SynthStereoOutDevice = SynthStereoInDevice;
} // namespace tarvex
