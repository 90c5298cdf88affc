#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StereoDcBlocker.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace tarvex
{
class DataModelNoiseDevice;

// "Noise" at the smoothed "on" x "gain", DC-blocked, by "noisetpe":
// - white: two uniform draws - 0.5, scaled by sqrt(engine rate) x 0.0047 so that the level per
//   hertz is the same at every rate;
// - pink: Voss-McCartney, the white pair plus 16 rows of held draws, row k redrawn every 2^(k+1)
//   samples, times 0.25;
// - retro (any other value): a 23-bit maximal-length shift register clocked at "rate", eight of
//   its bits read as a byte, on both channels.
// The generator is seeded from the unit index, so every unit and voice has its own sequence and
// repeats it after each initialise.
class SynthNoiseDevice final : public SynthDeviceBase
{
public:
    static constexpr int numPinkRows = 16;

    explicit SynthNoiseDevice (DataModelNoiseDevice& device);

    void initialise() override;
    void resetState() override;
    void update() override;
    void process() override;

    // One clock of the register: shifted left by one, fed back from bits 22 and 17.
    static std::uint32_t clockShiftRegister (std::uint32_t s) noexcept;

    // Bits 21, 19, 15, 12, 10, 6, 3 and 1 of the register as bits 7..0 of a byte.
    static int shiftRegisterByte (std::uint32_t s) noexcept;

    SynthLinearGainModTarget gain;
    SynthFrequencyModTarget rate;

    // The held rows of the pink generator, each row refreshed whenever its counter reaches a
    // multiple of its period 2^(k+1). The counters are unsigned so that they wrap instead of
    // overflowing; 2^32 is a multiple of every period, so the schedule runs on across the wrap.
    struct PinkRows
    {
        std::array<float, numPinkRows> left {}, right {};
        std::array<std::uint32_t, numPinkRows> counters {};
    };

    PinkRows pink;

private:
    float drawCentred() noexcept { return random.nextFloat() - 0.5f; }
    void processPink (float level, float& left, float& right) noexcept;
    float processRetro (float level) noexcept;

    ParameterSmoother gainSmoother; // "on" x "gain"
    float whiteScale = 1.0f;
    StereoDcBlocker dcBlocker;
    juce::Random random { 31337 };

    std::uint32_t shiftRegister = 1;
    float clockPhase = 1.0f;
    float retroOutput = 0.0f;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& noiseType;
};
} // namespace tarvex
