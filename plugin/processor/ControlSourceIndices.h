#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace quorvane
{
// The mod-source indices of the control sources the processor adds to each mode document (dry
// gain, wet gain, up to two crossovers). A mode load on the message thread publishes them as one
// word, so a block on the audio thread sees either all of the old set or all of the new, never a
// mix. -1 means none.
class ControlSourceIndices
{
public:
    struct Indices
    {
        int dryGain = -1;
        int wetGain = -1;
        std::array<int, 2> crossovers { -1, -1 };

        bool operator== (const Indices&) const = default;
    };

    static constexpr int maximumIndex = 0x7fff;

    void publish (const Indices& indices) noexcept { packed.store (pack (indices), std::memory_order_release); }
    Indices load() const noexcept { return unpack (packed.load (std::memory_order_acquire)); }

private:
    static std::uint64_t pack (const Indices& indices) noexcept
    {
        // Each index in 16 bits; anything outside 0 .. maximumIndex is none.
        auto field = [] (int index) { return std::uint64_t (index >= 0 && index <= maximumIndex ? index : 0xffff); };
        return field (indices.dryGain) | field (indices.wetGain) << 16 | field (indices.crossovers[0]) << 32
             | field (indices.crossovers[1]) << 48;
    }

    static Indices unpack (std::uint64_t word) noexcept
    {
        auto index = [word] (int shift) { const auto field = int ((word >> shift) & 0xffff); return field == 0xffff ? -1 : field; };
        return { index (0), index (16), { index (32), index (48) } };
    }

    std::atomic<std::uint64_t> packed { pack ({}) };

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
} // namespace quorvane
