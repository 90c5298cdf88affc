#include "ProcessSetupGate.h"

#include <cmath>
#include <utility>

namespace quorvane
{
bool ProcessSetupGate::isPlayable (double sampleRate, std::int32_t maxSamplesPerBlock) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && maxSamplesPerBlock >= 1;
}

bool ProcessSetupGate::takesNow (bool active) noexcept
{
    waiting = active;
    return ! active;
}

bool ProcessSetupGate::takeWaiting() noexcept
{
    return std::exchange (waiting, false);
}
} // namespace quorvane
