#include "ConvolutionJob.h"

#include "runtime/EngineContext.h"
#include "datamodel/RetireList.h"

#include <algorithm>

namespace tarvex::ConvolutionDataManager
{
unsigned ConvolutionJob::getClaimedSlots() const noexcept
{
    unsigned slots = 0;
    for (int slot = 0; slot < numVoiceSlots; ++slot)
        if (claims[(size_t) slot].load (std::memory_order_acquire) > 0)
            slots |= ConvolverSet::slotBit (slot);
    return slots;
}

void ConvolutionJob::requestUpdate (const ConvolutionRequest& r, int voiceSlot, RetireList* retireList) noexcept
{
    // Released, so that the convolution thread, seeing a later count, also sees the block that
    // played a set before it.
    blocksStarted[(size_t) voiceSlot].fetch_add (1, std::memory_order_release);

    const int current = getState();
    if (current == requested || current == working)
        return;

    const bool changed = forceRequest.load() || r.engineSampleRate != settings.engineSampleRate
                      || r.reverse != settings.reverse || r.normalise != settings.normalise
                      || r.peakNormalise != settings.peakNormalise || r.startFraction != settings.startFraction
                      || r.sampleName != sampleName;

    // Without room to retire the old name the request waits for a later block.
    if (! changed || (retireList != nullptr && ! retireList->reserve (1)))
        return;

    if (retireList != nullptr)
        retireList->retire (std::move (sampleName));

    sampleName = r.sampleName;
    settings = { r.engineSampleRate, r.reverse, r.normalise, r.peakNormalise, r.startFraction };
    forceRequest = false;

    for (size_t slot = 0; slot < blocksAtRequest.size(); ++slot)
        blocksAtRequest[slot] = blocksStarted[slot].load (std::memory_order_relaxed);
    blocksEndedAtRequest = blocksEnded.load (std::memory_order_relaxed);

    waitGaveUp = false;
    fileUnanswered.store (false, std::memory_order_relaxed);
    fileFailure.store (0, std::memory_order_relaxed);
    newRequest = true;
    offlineRequest = r.offline;
    state.store (requested, std::memory_order_release);
}

ConvolverSet* ConvolutionJob::getReadySet (int voiceSlot) noexcept
{
    if (getState() != ready)
        return nullptr;

    auto* set = playing.load (std::memory_order_acquire);
    return set != nullptr && set->hasSlot (voiceSlot) ? set : nullptr;
}

bool ConvolutionJob::isAnswered (int voiceSlot) const noexcept
{
    if (abandoned.load (std::memory_order_acquire))
        return true;

    const int current = getState();
    if (current != ready)
        return current != requested && current != working;

    // A slot nobody claims is never set up, nor one whose pair could not be allocated: nothing to
    // wait for.
    const auto* set = playing.load (std::memory_order_acquire);
    const auto bit = ConvolverSet::slotBit (voiceSlot);
    return set == nullptr || set->hasSlot (voiceSlot) || (getClaimedSlots() & bit) == 0
        || (slotsWithoutMemory.load (std::memory_order_acquire) & bit) != 0;
}

bool ConvolutionJob::ranOutOfMemory() const noexcept
{
    const int current = getState();
    return (current == failed && lackedMemory.load (std::memory_order_relaxed))
        || (current == ready && slotsWithoutMemory.load (std::memory_order_relaxed) != 0);
}

void ConvolutionJob::waitForAnswer (int voiceSlot, EngineContext& context)
{
    if (waitGaveUp)
        return;

    const auto outcome = context.waitOfflineForFile ([this, voiceSlot] { return isAnswered (voiceSlot); },
                                                     [this] { return fileUnanswered.load (std::memory_order_acquire); });
    waitGaveUp = outcome == OfflineWait::Outcome::expired || outcome == OfflineWait::Outcome::unanswered;
}

void ConvolutionJob::noteFileUnanswered() noexcept
{
    if (getState() == requested && ! fileUnanswered.exchange (true, std::memory_order_acq_rel))
        OfflineWait::notify();
}

bool ConvolutionJob::beginWork() noexcept
{
    int expected = requested;
    if (! state.compare_exchange_strong (expected, working, std::memory_order_acq_rel))
        return false;

    retirePlayingSet();
    return true;
}

void ConvolutionJob::fail (Failure why) noexcept
{
    retirePlayingSet();
    lackedMemory.store (why == Failure::outOfMemory, std::memory_order_relaxed);
    state.store (failed, std::memory_order_release);
    OfflineWait::notify();
}

void ConvolutionJob::abandon() noexcept
{
    abandoned.store (true, std::memory_order_release);
    OfflineWait::notify();
}

void ConvolutionJob::install (std::unique_ptr<ConvolverSet> set) noexcept
{
    if (set == nullptr)
    {
        fail();
        return;
    }

    // No voice reads the current set while the job is working.
    playingSet = std::move (set);
    slotsWithoutMemory.store (0, std::memory_order_relaxed);
    playing.store (playingSet.get(), std::memory_order_release);
    state.store (ready, std::memory_order_release);
    OfflineWait::notify();
}

void ConvolutionJob::retirePlayingSet()
{
    // The audio thread stopped taking this set when it asked for the request (it reads a set only
    // while the job is ready), but a voice that took it earlier in that block may still play it.
    if (playingSet == nullptr)
        return;

    // Within the room makeRoomToRetire made: nothing is thrown with the set in hand.
    jassert (retired.size() < retired.capacity());
    playing.store (nullptr, std::memory_order_release);
    retired.push_back ({ std::move (playingSet), blocksAtRequest, blocksEndedAtRequest });
}

void ConvolutionJob::setUpClaimedSlots (const std::function<bool()>& shouldStop)
{
    if (getState() != ready || playingSet == nullptr)
        return;

    const unsigned missing = getClaimedSlots() & ~playingSet->getSlots() & ~slotsWithoutMemory.load (std::memory_order_relaxed);
    if (missing == 0)
        return;

    try
    {
        playingSet->setUpSlots (missing, shouldStop);
    }
    catch (const std::bad_alloc&)
    {
        // A pair half made is never marked set up, so no voice plays it.
        slotsWithoutMemory.fetch_or (missing & ~playingSet->getSlots(), std::memory_order_release);
    }
    OfflineWait::notify();
}

void ConvolutionJob::freeRetiredSets()
{
    const auto finished = [this] (const RetiredSet& r)
    {
        if (blocksEnded.load (std::memory_order_acquire) != r.blocksEndedAtRequest)
            return true;

        for (size_t slot = 0; slot < r.blocksAtRequest.size(); ++slot)
            if (blocksStarted[slot].load (std::memory_order_acquire) - r.blocksAtRequest[slot] >= 2u)
                return true;
        return false;
    };

    retired.erase (std::remove_if (retired.begin(), retired.end(), finished), retired.end());
}
} // namespace tarvex::ConvolutionDataManager
