/*
 * Checks a set-up's rate and block size, and holds one made while active until takeWaiting hands
 * it out once.
 */
#include "ProcessSetupGate.h"

#include <cmath>
#include <utility>

namespace quorvane
{
bool ProcessSetupGate::isPlayable (double sampleRate, std::int32_t maxSamplesPerBlock) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && maxSamplesPerBlock >= 1;
}

bool ProcessSetupGate::takesNow (bool active, const Steinberg::Vst::ProcessSetup& setup) noexcept
{
    if (! active)
    {
        // Taken now, so any set-up still waiting from an active spell is dropped rather than
        // applied later.
        waiting.reset();
        return true;
    }

    waiting = setup;
    return false;
}

std::optional<Steinberg::Vst::ProcessSetup> ProcessSetupGate::takeWaiting() noexcept
{
    return std::exchange (waiting, std::nullopt);
}
} // namespace quorvane
