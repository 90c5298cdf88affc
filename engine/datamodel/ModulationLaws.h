#pragma once

namespace tarvex
{
// How a modulation amount moves a target's value, and how far an amount can go before the value
// leaves its range. An amount of 1 spans the whole range (or, for frequencies, the whole range in
// octaves; with key tracking, 96 semitones). The document targets answer with these for editors.
namespace ModulationLaws
{
    // Clamps to lo..hi; anything not at or above lo (not a number included) gives lo.
    template <typename T>
    constexpr T clampLowOnNaN (T x, T lo, T hi) noexcept
    {
        return x >= lo ? (x < hi ? x : hi) : lo;
    }

    // v + a x (max - min), clamped; not a number gives the minimum.
    float linearValue (float value, float minValue, float maxValue, float amount) noexcept;

    // The amount clamped so that linearValue stays inside the range.
    float linearAmountLimit (float value, float minValue, float maxValue, float amount) noexcept;

    // v x 2^(a x log2 (max / min)) in Hz, clamped; not a number gives the minimum.
    float frequencyValue (float value, float minValue, float maxValue, float amount) noexcept;

    // The amount clamped so that frequencyValue stays inside the range (in double precision).
    float frequencyAmountLimit (float value, float minValue, float maxValue, float amount) noexcept;

    // Key tracking: offset + 96 a semitones, clamped to -96..96.
    float keyTrackValue (float offsetSemitones, float amount) noexcept;

    // Key tracking moves in whole semitones: round (96 a) / 96, clamped to -1..1.
    float keyTrackAmountLimit (float amount) noexcept;

    // On (1) when v + a reaches 0.5, else off (0).
    float switchValue (float value, float amount) noexcept;

    // The plain bound of an amount: -1..1; not a number gives -1.
    float unitAmountLimit (float amount) noexcept;
}
} // namespace tarvex
