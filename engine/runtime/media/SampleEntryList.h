#pragma once

#include "SampleFileWork.h"
#include "SampleWorkerPool.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvex::SampleFileManager
{
// The sample cache's entries, one listed for each name asked for, in request order, and their
// lifetime: made when a name is first asked for or asked for anew, kept while anybody holds them
// (a player, a job, a worker) and for keepAliveMs after that, then forgotten. Which entry's file a
// worker takes up next is chosen here. Any thread; under a lock of its own, which is never held
// while a file is touched.
//
// Asked for anew, a file read before is looked at again: a look (SampleEntry) is listed beside the
// entry that read it, and a worker compares the file with what was read. While the look lasts,
// asks for the name are answered with the look, so that one worker at most waits on a share for
// the file however often it is asked for, and the entry that read it stays listed, to answer them
// meanwhile (readBefore) as those who asked see fit. Only the look decides: once it is over, it is
// dropped when it found the file unchanged, or answers for the name in place of what was read
// when it found a change. A look at a file that lies beyond a file system that does not answer is
// not handed to a worker, which would wait there: what was read answers for it.
class SampleEntryList
{
public:
    // How long an entry lives once nobody holds it or asks for it (on OfflineWait's clock).
    static constexpr juce::uint32 keepAliveMs = 10000;

    SampleEntryList() = default;
    SampleEntryList (const SampleEntryList&) = delete;
    SampleEntryList& operator= (const SampleEntryList&) = delete;

    // The entry that answers for name (see SampleDataCache::request and getOrCreate): while a look
    // at its file lasts, the look; otherwise the listed entry, made when none is listed, or a look
    // made for a new ask of a file that has been read. made says whether one was made. Refreshes
    // its countdown. Null for an empty name.
    SampleEntry::Ptr findOrMake (const juce::String& name, bool isNewAsk, bool& made);

    // The entry that answers for name, if any: while a look lasts the look, and once it has found
    // the file unchanged, the entry that read it. Nothing is refreshed or made.
    SampleEntry::Ptr find (const juce::String& name) const;

    void forgetIfUnused (const SampleEntry::Ptr& entry);
    int size() const;

    // A pass's first step: looks that are over are settled (see above); entries held by more than
    // the list (or in work) are refreshed, and those whose countdown has ended are forgotten, moved
    // to `forgotten` so that their audio goes off the lock, as do the entries a look replaced. Room
    // is made before anything changes.
    void refresh (std::vector<SampleEntry::Ptr>& forgotten);

    // Looks not in work at files that lie beyond a file system that does not answer: the entry
    // read before answers, when it holds the audio.
    void answerLooksBeyondUnanswered (const SampleWorkerPool::Survey& workers);

    // For an entry an ask was answered with (findOrMake): while it is a look at the file that has
    // not yet found whether the file changed, the entry that read the file before, when that holds
    // the audio; null otherwise.
    SampleEntry::Ptr readBefore (const SampleEntry& asked) const;

    // Work on the next file, marked in work: new entries are examined before examined ones are
    // decoded, in request order, and the files of stalled file systems come after all others, only
    // when stalledMayHaveIt, each with a worker of its own that touches them. The others' walks
    // avoid the stalled file systems.
    std::optional<SampleFileWork> nextWork (const SampleFileSources& sources, const SampleWorkerPool::Survey& workers, bool stalledMayHaveIt);

    // How long until an entry nobody holds is forgotten (-1: none is counting down).
    int msUntilForgetting() const;

    // A stopping cache: the entries still in work (those of workers left behind) are kept for a
    // cache made later, which joins their reads (LeftBehindWork).
    void keepLeftBehind() const;

    void clear();

private:
    // What a name is answered with: the entry that read its file (or reads it), and, while one
    // lasts, a look at the file for a new ask. Either may be missing.
    struct Listing
    {
        SampleEntry* entry = nullptr;
        SampleEntry* look = nullptr;
    };

    // Under the lock: the listing of name, or null.
    Listing* listingOf (const juce::String& name);
    const Listing* listingOf (const juce::String& name) const;

    // Under the lock: a look that is over (it decided, or its own read failed first) is dropped
    // when it found the file unchanged, or otherwise takes the place of the entry read before,
    // which goes to replaced.
    void settle (Listing& listing, std::vector<SampleEntry::Ptr>& replaced);
    void unlist (SampleEntry* entry, std::vector<SampleEntry::Ptr>& unlisted);
    void forget (int index);

    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<SampleEntry> entries;         // in request order, looks too
    std::unordered_map<juce::String, Listing> listingsByName; // of the same entries
};
} // namespace tarvex::SampleFileManager
