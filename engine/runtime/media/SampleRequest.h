#pragma once

#include "runtime/OfflineWait.h"
#include "SampleEntry.h"

namespace tarvex
{
class EngineContext;
class RetireList;
}

namespace tarvex::SampleFileManager
{
// A player's hand-over with the sample loader, made for the audio thread: the player asks for a
// name, the loader finds or loads it and offers the entry, the player takes it at a block boundary
// by swapping pointers, and the loader lets go of the entry it replaced. So no file is read and no
// buffer is freed on the audio thread.
class SampleRequest : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleRequest>;

    enum Status : int
    {
        idle = 0,      // nothing asked, or the last offer taken and its leftover dropped
        requested = 1, // `name` waits for the loader
        offered = 2,   // `offer` holds the loaded entry of `name`
        failed = 3,    // `name` does not load
        handedBack = 4 // `offer` holds the entry the player let go of, for the loader to drop
    };

    // Audio thread. Asks for a new name; false (nothing changes) while the loader works on the last
    // request or offers its entry, or when the old name cannot be retired yet. The old name goes
    // to retireList when there is one, so it is never freed here; offline it is let go here when
    // the list has no room, so that the request never waits for the message thread. Offline, the
    // loader answers only with what its look at the file finds (see serve).
    bool request (const juce::String& newName, RetireList* retireList, bool offline = false) noexcept;

    // Audio thread. When an entry is offered, swaps it into held (the old held entry goes back to
    // the loader) and returns true. When the loader has found the file that what was read answered
    // for changed, asks for it again, to be offered it as it is now.
    bool take (SampleEntry::Ptr& held) noexcept;

    // Audio thread, offline only: waits until the loader has answered, however long loading takes,
    // or no loader serves the request any more, or the file does not answer (see
    // EngineContext::waitOfflineForFile). Once a wait for the current name has given up, at the
    // limit or on a file that does not answer, later blocks play on without waiting until the next
    // request (the file is still taken should it load).
    void waitForAnswer (EngineContext& context);

    // Loader side, while requested: holds the entry of the current name until it answers (so that
    // the cache keeps it), then offers it once it is loaded, or fails the request when it failed
    // (or there is none); meanwhile tells a wait that the entry's file does not answer. For a file
    // asked for anew whose look lasts, answeringMeanwhile (what was read: SampleEntryList::readBefore)
    // is offered instead, in real time once the look is slow, offline once it has not answered (as
    // it played before the share went; SampleEntry::letsWhatWasReadAnswer); should the look then
    // find the file changed, the player asks for it again (take). Without arguments, each pass: serves from the entry held, if any (a name
    // asked for since the loader last looked has none yet), or follows the look.
    void serve (SampleEntry::Ptr entry, SampleEntry::Ptr answeringMeanwhile);
    void serve();
    void dropHandedBack();

    // Loader side, while requested: whether the name was asked for anew since the loader last
    // looked (the player's first ask of it), which reads a file whose last read failed again.
    bool takeNewAsk() noexcept { return newAsk.exchange (false, std::memory_order_acq_rel); }

    // The entry the loader last answered with (loaded, or why it failed), for those who tell how a
    // file fared once the player's blocks are over; null while the current name is requested. The
    // loader lets go of it with the request, or when it answers the next name.
    SampleEntry::Ptr getAnswer() const noexcept { return getStatus() == requested ? nullptr : answer; }

    // Whether a cache's loader serves this request: set when a cache takes it, cleared when that
    // cache stops.
    void setServed (bool isServedNow);
    bool isServed() const noexcept { return served.load(); }

    int getStatus() const noexcept { return status.load (std::memory_order_acquire); }

    const juce::String& getName() const noexcept { return name; }

    // Whether the player is to ask again (see take), until the loader has answered.
    bool isAskedAgain() const noexcept { return askAgain.load (std::memory_order_acquire); }

    std::atomic<bool> removeRequested { false };

private:
    void answerWith (SampleEntry::Ptr entry);
    void followLook();

    std::atomic<int> status { idle };
    std::atomic<bool> served { false };
    std::atomic<bool> fileUnanswered { false }; // of the current name
    std::atomic<bool> newAsk { false };
    std::atomic<bool> askAgain { false }; // set and cleared by the loader, taken up by the player
    bool waitGaveUp = false; // audio thread
    bool offlineAsk = false; // the player's, written only while not requested
    juce::String name;
    SampleEntry::Ptr offer;
    SampleEntry::Ptr answer;     // the loader's, written only while requested
    SampleEntry::Ptr waitedFor;  // the loader's: the current name's entry, until it answers
    SampleEntry::Ptr readBefore; // the loader's: what answers it while its look lasts
    SampleEntry::Ptr following;  // the loader's: a look that what was read answered for, until it is over
};
} // namespace tarvex::SampleFileManager
