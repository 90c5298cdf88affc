#pragma once

#include "OscSendChannel.h"
#include "runtime/SynthModSourceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <memory>

namespace tarvex
{
class DataModelOSCSenderModSource;

// "OSC Send": modulation output 1 is the "input" target every sample. A phase advancing by
// "evalrate" / engine rate (at least 0.0001 Hz) queues the value for sending whenever
// phase - increment <= 0: the first two samples after a start or note-on, then once per period.
// The module's sender thread connects, looks the host up and sends (see OscSendChannel); this unit
// only asks for a connection while none is open and shows in its document whether values reach
// the receiver.
class SynthOSCSenderModSource final : public SynthModSourceBase
{
public:
    explicit SynthOSCSenderModSource (DataModelOSCSenderModSource& source);

    // Leaves the sender thread, which may finish a send with the channel meanwhile.
    ~SynthOSCSenderModSource() override;

    void prepare (double engineRate) override;
    void update() override;
    void process() override;
    void noteOn() override;
    void updateTempo() override;

    double getPhaseIncrement() const noexcept { return phaseIncrement; }

    SynthGenericModTarget input;
    const std::shared_ptr<OscSendChannel> channel = std::make_shared<OscSendChannel>();

private:
    DataModelOSCSenderModSource& source;
    double phaseIncrement = 0.0, phase = 0.0;
    double bpm = 120.0;
};
} // namespace tarvex
