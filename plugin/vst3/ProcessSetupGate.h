#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstdint>
#include <optional>

namespace quorvane
{
// What the VST3 wrapper takes of a host's setupProcessing, and when.
//
// A set-up must name a rate and blocks the plug-in can be prepared for: a positive, finite rate
// and at least one sample per block. Anything else (a NaN, an infinite, zero or negative rate, a
// maxSamplesPerBlock of 0 or -1) is refused with nothing changed, and the plug-in plays on as set
// up before.
//
// A set-up is taken at once while the plug-in is inactive: the wrapper sizes its buffers for it
// and tells the plug-in its rate, whose latency the host reads before it activates the plug-in. The
// VST3 rules allow a set-up only then; one made while active (some hosts do, and keep playing as
// they activated the plug-in, an offline set-up before a bounce in real time among them) waits
// whole until the host deactivates the plug-in, so that nothing of it changes under the blocks
// playing: neither their buffers, precision or process mode, nor the latency of the graph playing.
// An activation prepares the plug-in at the last set-up anyway, whichever it was.
class ProcessSetupGate
{
public:
    static bool isPlayable (double sampleRate, std::int32_t maxSamplesPerBlock) noexcept;

    // A set-up was accepted: whether to take it now (else it waits, replacing one that waited).
    bool takesNow (bool active, const Steinberg::Vst::ProcessSetup& setup) noexcept;

    // At an activation or deactivation: the set-up made while active, if one waits, to be taken
    // then. The wait ends either way.
    std::optional<Steinberg::Vst::ProcessSetup> takeWaiting() noexcept;

private:
    std::optional<Steinberg::Vst::ProcessSetup> waiting; // on the host's thread that sets up and activates
};
} // namespace quorvane
