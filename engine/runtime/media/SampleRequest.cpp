#include "SampleRequest.h"

#include "runtime/EngineContext.h"
#include "datamodel/RetireList.h"

namespace tarvex::SampleFileManager
{
bool SampleRequest::request (const juce::String& newName, RetireList* retireList, bool mayFree) noexcept
{
    // A handed-back entry may stay in `offer`: the loader drops or replaces it on its own thread.
    const int s = getStatus();
    if (s == requested || s == offered)
        return false;

    if (retireList != nullptr)
    {
        if (retireList->reserve (1))
            retireList->retire (std::move (name));
        else if (! mayFree)
            return false;
    }

    name = newName; // shares the text: no allocation
    waitGaveUp = false;
    fileUnanswered.store (false, std::memory_order_relaxed);
    newAsk.store (true, std::memory_order_relaxed);
    status.store (requested, std::memory_order_release);
    return true;
}

bool SampleRequest::take (SampleEntry::Ptr& held) noexcept
{
    if (getStatus() != offered)
        return false;

    std::swap (held, offer);
    status.store (handedBack, std::memory_order_release);
    return true;
}

void SampleRequest::waitForAnswer (EngineContext& context)
{
    if (waitGaveUp)
        return;

    const auto outcome = context.waitOfflineForFile ([this] { return getStatus() != requested || ! isServed(); },
                                                     [this] { return fileUnanswered.load (std::memory_order_acquire); });
    waitGaveUp = outcome == OfflineWait::Outcome::expired || outcome == OfflineWait::Outcome::unanswered;
}

void SampleRequest::setServed (bool isServedNow)
{
    served.store (isServedNow);
    OfflineWait::notify();
}

void SampleRequest::serve (SampleEntry::Ptr entry)
{
    if (getStatus() != requested)
        return;

    // Asked for anew, a file found unchanged is answered by the entry that read it.
    if (entry != nullptr)
        if (auto earlier = entry->getUnchangedEarlier())
            entry = std::move (earlier);

    const int entryState = entry != nullptr ? entry->getState() : fileMissing;

    if (entryState == loaded)
    {
        offer = entry;
        answer = entry;
        waitedFor = nullptr;
        status.store (offered, std::memory_order_release);
        OfflineWait::notify();
    }
    else if (isFailure (entryState))
    {
        offer = nullptr;
        answer = entry;
        waitedFor = nullptr;
        status.store (failed, std::memory_order_release);
        OfflineWait::notify();
    }
    else
    {
        if (entry->hasNotAnswered() && ! fileUnanswered.exchange (true, std::memory_order_acq_rel))
            OfflineWait::notify();
        waitedFor = std::move (entry);
    }
}

void SampleRequest::dropHandedBack()
{
    if (getStatus() == handedBack)
    {
        offer = nullptr;
        // The player may have asked again meanwhile; that request stands.
        int expected = handedBack;
        status.compare_exchange_strong (expected, idle, std::memory_order_acq_rel);
    }
}
} // namespace tarvex::SampleFileManager
