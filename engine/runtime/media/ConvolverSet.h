#pragma once

#include "ImpulseResponsePreparation.h"
#include "units/dsp/PartitionedConvolver.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace tarvex::ConvolutionDataManager
{
// One prepared impulse response: its left and right channels partitioned once, shared by a left
// and a right convolver for each voice slot that plays it. Only the slots asked for get their
// pair, since each convolver holds as much again as the response it plays. The convolution
// thread sets a slot's pair up and then marks it; the audio thread uses a pair only once marked.
class ConvolverSet
{
public:
    static constexpr int numVoiceSlots = 4;
    static constexpr int headBlockSize = 16;
    static constexpr int tailBlockSize = 512;

    // Partitions a prepared response, with no slot set up yet. Null when there is nothing to
    // convolve with, and when shouldStop answers true. Allocates.
    static std::unique_ptr<ConvolverSet> create (const PreparedImpulseResponse& prepared,
                                                 const std::function<bool()>& shouldStop = [] { return false; });

    // Convolution thread: sets up the pair of every slot in `slots` (bit k for slot k) that has
    // none yet, one slot after the other while shouldStop answers false. Allocates.
    void setUpSlots (unsigned slots, const std::function<bool()>& shouldStop = [] { return false; });

    // The slots whose pair is set up, bit k for slot k.
    unsigned getSlots() const noexcept { return slotsSetUp.load (std::memory_order_acquire); }
    bool hasSlot (int slot) const noexcept { return ((getSlots() >> slot) & 1u) != 0; }

    // A slot's pair; silent until it is set up.
    PartitionedConvolver& getLeft (int slot) noexcept { return left[(size_t) slot]; }
    PartitionedConvolver& getRight (int slot) noexcept { return right[(size_t) slot]; }

    static constexpr unsigned slotBit (int slot) noexcept { return 1u << slot; }

private:
    ConvolverSet() = default;

    std::shared_ptr<const PartitionedImpulseResponse> leftResponse, rightResponse;
    std::array<PartitionedConvolver, numVoiceSlots> left, right;
    std::atomic<unsigned> slotsSetUp { 0 };

    JUCE_DECLARE_NON_COPYABLE (ConvolverSet)
};
} // namespace tarvex::ConvolutionDataManager
