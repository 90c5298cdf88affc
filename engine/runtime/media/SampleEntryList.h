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
// Asked for anew, a file read before is looked at again (SampleEntry): a new entry is listed in
// place of the one that read it, and a worker compares the file with what was read. The one that
// read it answers instead when the look finds the file unchanged, or when the look cannot be had
// without waiting on a file system that does not answer: its own look has waited handOverMs, or the
// file lies beyond a file system where a worker's access has been judged unanswered. Nothing
// else decides, so that another file loading slowly (from the same disk) never keeps an edit from
// being heard. While the look lasts, the new entry stays listed, and asks meanwhile are answered as
// it is, so that one worker at most waits on a share for the file however often it is asked for.
class SampleEntryList
{
public:
    // How long an entry lives once nobody holds it or asks for it (on OfflineWait's clock).
    static constexpr juce::uint32 keepAliveMs = 10000;

    SampleEntryList() = default;
    SampleEntryList (const SampleEntryList&) = delete;
    SampleEntryList& operator= (const SampleEntryList&) = delete;

    // The entry that answers for name (see SampleDataCache::request and getOrCreate), made when
    // none is listed, or for a new ask of a file that has been read; made says whether it was.
    // Refreshes its countdown. Null for an empty name.
    SampleEntry::Ptr findOrMake (const juce::String& name, bool isNewAsk, bool& made);

    // The entry that answers for name, if any; nothing is refreshed or made.
    SampleEntry::Ptr find (const juce::String& name) const;

    void forgetIfUnused (const SampleEntry::Ptr& entry);
    int size() const;

    // A pass's first step: entries whose look found the file unchanged, their look over, give their
    // place back to the entries that read it; entries held by more than the list (or in work) are
    // refreshed, and those whose countdown has ended are forgotten, moved to `forgotten` so that
    // their audio goes off the lock. Room is made before anything changes.
    void refresh (std::vector<SampleEntry::Ptr>& forgotten);

    // New asks whose look cannot be had without waiting on a file system that does not answer:
    // the entry read before answers, when it holds the audio.
    void answerStalledLooksWithEarlier (const SampleWorkerPool::Survey& workers);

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
    // Under the lock: the listed entry of name, or null.
    SampleEntry* listed (const juce::String& name) const;
    void putBackEarlier (int index);
    void forget (int index);

    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<SampleEntry> entries;             // in request order
    std::unordered_map<juce::String, SampleEntry*> entriesByName; // the same entries
};
} // namespace tarvex::SampleFileManager
