/*
 * Partitions a prepared response's channels once in create, then gives each requested voice slot
 * its own left and right convolver over those shared partitions. A slot is marked set up only
 * after both of its convolvers are initialised.
 */
#include "ConvolverSet.h"

namespace tarvex::ConvolutionDataManager
{
std::unique_ptr<ConvolverSet> ConvolverSet::create (const PreparedImpulseResponse& prepared, const std::function<bool()>& shouldStop)
{
    if (! prepared.ok)
        return nullptr;

    // Frames from the prepared start to the end: 48000 frames starting at 12000 give 36000.
    const int length = prepared.frames - prepared.start;
    const int rightChannel = prepared.audio.getNumChannels() > 1 ? 1 : 0;
    const auto partition = [&] (int channel)
    {
        return PartitionedImpulseResponse::create (prepared.audio.getReadPointer (channel, prepared.start), length,
                                                   headBlockSize, tailBlockSize, shouldStop);
    };

    // Plain new, since the constructor is private and std::make_unique could not reach it.
    std::unique_ptr<ConvolverSet> set (new ConvolverSet());
    set->leftResponse = partition (0);
    if (set->leftResponse == nullptr)
        return nullptr;

    // A mono response plays on both sides from one partitioned copy.
    set->rightResponse = rightChannel == 0 ? set->leftResponse : partition (rightChannel);
    if (set->rightResponse == nullptr)
        return nullptr;

    return set;
}

void ConvolverSet::setUpSlots (unsigned slots, const std::function<bool()>& shouldStop)
{
    for (int slot = 0; slot < numVoiceSlots; ++slot)
    {
        if ((slots & slotBit (slot)) == 0 || hasSlot (slot))
            continue;

        // Stopping leaves this slot unmarked, so a later call starts its pair over.
        if (shouldStop())
            return;

        left[(size_t) slot].init (leftResponse);

        if (shouldStop())
            return;

        right[(size_t) slot].init (rightResponse);
        // Marked with release only once both sides are made, so a reader that sees the bit through
        // getSlots also sees the initialised pair.
        slotsSetUp.fetch_or (slotBit (slot), std::memory_order_release);
    }
}
} // namespace tarvex::ConvolutionDataManager
