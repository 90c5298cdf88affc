#pragma once

namespace tarvex
{
// The per-sample phase increment of an envelope stage that lasts `seconds`: a stage of no length
// is done in one sample.
inline double envelopeStageStep (double seconds, double inverseEngineRate) noexcept
{
    return seconds > 0.0 ? inverseEngineRate / seconds : 1.0;
}
} // namespace tarvex
