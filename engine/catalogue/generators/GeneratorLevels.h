#pragma once

namespace tarvex::GeneratorLevels
{
// The level a fresh generator plays at: -6 dB.
inline constexpr float defaultGain = 0.501187f;
} // namespace tarvex::GeneratorLevels
