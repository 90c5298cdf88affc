#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"

namespace tarvex
{
class DataModelEnvelopeFollowerInputDevice;

// "Tap Send": its input to output port 0 (the grid) and to output port 1 (the tap's mix bus). Off,
// both outputs are silent; "muteout" silences only the grid output. Both are chosen once per block
// by pointing each output at the input or at a zero sample, so a sample costs four plain copies.
class SynthEnvelopeFollowerInputDevice final : public SynthDeviceBase
{
public:
    // Its process touches only its own ports, targets and state, so that units of the class may
    // run as a group.
    static constexpr bool processesInGroups = true;

    explicit SynthEnvelopeFollowerInputDevice (DataModelEnvelopeFollowerInputDevice& device);

    void update() override;
    void process() override;

private:
    const CommittedValue<bool>& on;
    const CommittedValue<bool>& muteOutput;

    const float zero = 0.0f;

    // Sources of the grid output and of the tap output. They start as the defaults ("on", not
    // muted) would set them, for a unit that runs before its first update.
    const float* throughLeft = &inputLeft[0];
    const float* throughRight = &inputRight[0];
    const float* tapLeft = &inputLeft[0];
    const float* tapRight = &inputRight[0];
};
} // namespace tarvex
