#pragma once

#include "runtime/SynthDeviceBase.h"

namespace tarvex
{
class DataModelDeviceBase;

// The mid/side matrix: m = (L + R) k, s = (L - R) k. Its scale k is -3 dB as a float, a touch
// above 1 / sqrt 2, so a round trip through two matrices gains 2 k^2 = 1.0024.
namespace MidSide
{
    inline constexpr float scale = 0.70794624f;
}

// "M/S Split": the mid of its input on output port 0, the side on output port 1, each as dual mono.
class SynthMsSplitDevice final : public SynthDeviceBase
{
public:
    explicit SynthMsSplitDevice (DataModelDeviceBase& device);
    void process() override;
};

// "M/S Merge": mid from the left channel of input port 0, side from the left channel of input
// port 1 (the right channels are ignored), matrixed back to left and right.
class SynthMsMergeDevice final : public SynthDeviceBase
{
public:
    explicit SynthMsMergeDevice (DataModelDeviceBase& device);
    void process() override;
};

// "M/S Encode" and "M/S Decode": the matrix applied to the stereo pair of port 0; encoding and
// decoding are the same operation.
class SynthMsCodecDevice final : public SynthDeviceBase
{
public:
    explicit SynthMsCodecDevice (DataModelDeviceBase& device);
    void process() override;
};

using SynthMsEncodeDevice = SynthMsCodecDevice;
using SynthMsDecodeDevice = SynthMsCodecDevice;
} // namespace tarvex
