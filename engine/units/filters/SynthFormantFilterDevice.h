#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StateVariableFilter.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <array>
#include <cstdint>

namespace tarvex
{
class DataModelFormantFilterDevice;

// "Vowel Filter": three band-pass formants whose centres glide linearly through a table of eight
// vowels as the speed-0 smoothed "vowel" goes from 0 to 1, at resonance 8 q + 2. "Talkbox" runs
// the input through the three in series and doubles it; "Vowelize" runs it through three parallel
// two-stage band-passes and sums them scaled by 1 / resonance. The result is mixed with the input by
// the smoothed "on" x "drywet". A change of character clears every filter at the next block.
class SynthFormantFilterDevice final : public SynthDeviceBase
{
public:
    static constexpr int numFormants = 3;
    static constexpr int numVowels = 8;

    using Formants = std::array<float, numFormants>;

    explicit SynthFormantFilterDevice (DataModelFormantFilterDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The formant centres in Hz at a position 0..1 along the vowel table (clamped).
    static Formants formantsAt (float position) noexcept;

    static float resonanceForQ (float q) noexcept { return 8.0f * q + 2.0f; }

    bool isParallel() const noexcept { return parallel; }

    SynthGenericModTarget vowel;
    SynthGenericModTarget resonance;
    SynthGenericModTarget dryWet;

private:
    using Bank = std::array<StateVariableFilter, numFormants>;

    Bank firstBank, secondBank; // slot 0 left, slot 1 right
    ParameterSmoother vowelSmoother;
    ParameterSmoother wetSmoother;
    bool parallel = false;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& character;
};
} // namespace tarvex
