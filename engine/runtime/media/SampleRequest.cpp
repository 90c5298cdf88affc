#include "SampleRequest.h"

#include "runtime/EngineContext.h"
#include "datamodel/RetireList.h"

#include <utility>

namespace tarvex::SampleFileManager
{
bool SampleRequest::request (const juce::String& newName, RetireList* retireList, bool offline) noexcept
{
    // A handed-back entry may stay in `offer`: the loader drops or replaces it on its own thread.
    const int s = getStatus();
    if (s == requested || s == offered)
        return false;

    if (retireList != nullptr)
    {
        if (retireList->reserve (1))
            retireList->retire (std::move (name));
        else if (! offline)
            return false;
    }

    name = newName; // shares the text: no allocation
    waitGaveUp = false;
    offlineAsk = offline;
    fileUnanswered.store (false, std::memory_order_relaxed);
    newAsk.store (true, std::memory_order_relaxed);
    status.store (requested, std::memory_order_release);
    return true;
}

bool SampleRequest::take (SampleEntry::Ptr& held) noexcept
{
    if (getStatus() != offered)
    {
        // The same name again, not a new ask: the loader answers with the file its look found.
        if (askAgain.load (std::memory_order_acquire) && getStatus() != requested)
        {
            waitGaveUp = false;
            fileUnanswered.store (false, std::memory_order_relaxed);
            status.store (requested, std::memory_order_release);
        }
        return false;
    }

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

void SampleRequest::serve (SampleEntry::Ptr entry, SampleEntry::Ptr answeringMeanwhile)
{
    if (getStatus() != requested)
        return;

    readBefore = std::move (answeringMeanwhile);
    answerWith (std::move (entry));
}

void SampleRequest::serve()
{
    if (getStatus() != requested)
    {
        followLook();
        return;
    }

    // A name asked for since the loader last looked is answered at its next pass, from the entry
    // the cache then has for it.
    if (waitedFor != nullptr && ! newAsk.load (std::memory_order_acquire))
        answerWith (waitedFor);
}

void SampleRequest::answerWith (SampleEntry::Ptr entry)
{
    // Before the status leaves requested, which publishes it: a look followed for an earlier
    // answer is over with this one.
    askAgain.store (false, std::memory_order_relaxed);
    following = nullptr;

    if (entry != nullptr)
    {
        // Asked for anew, a file found unchanged is answered by the entry that read it.
        if (auto earlier = entry->getUnchangedEarlier())
            entry = std::move (earlier);
        // While a slow look lasts what was read answers; the look is followed, should it find a
        // change.
        else if (readBefore != nullptr && entry->letsWhatWasReadAnswer (offlineAsk))
            following = std::exchange (entry, readBefore);
    }

    const int entryState = entry != nullptr ? entry->getState() : fileMissing;

    if (entryState == loaded)
    {
        offer = entry;
        answer = entry;
        waitedFor = nullptr;
        readBefore = nullptr;
        status.store (offered, std::memory_order_release);
        OfflineWait::notify();
    }
    else if (isFailure (entryState))
    {
        offer = nullptr;
        answer = entry;
        waitedFor = nullptr;
        readBefore = nullptr;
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

void SampleRequest::followLook()
{
    // What was read answered while a look at the file lasted: once the look is over, a file it
    // found changed is asked for again by the player, and answered as it is now.
    if (following == nullptr)
        return;
    if (following->getUnchangedEarlier() != nullptr)
    {
        following = nullptr;
        return;
    }
    if (const int state = following->getState(); state == loaded || isFailure (state))
    {
        waitedFor = std::exchange (following, nullptr);
        askAgain.store (true, std::memory_order_release);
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
