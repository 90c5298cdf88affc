#pragma once

#include "SampleEntryList.h"
#include "SampleLoaderThread.h"
#include "SampleRequest.h"
#include "SampleWorkerPool.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace tarvex::SampleFileManager
{
// The process-wide cache of decoded sample files, keyed by the name they were requested under.
// Names that are not rooted paths are looked up in `archive` (none is set in this system). Those
// who play the files ask for them: a Sample device's player, an impulse-response job. Nothing asks
// for a file because a document names it.
//
// Only the loader's workers touch the files (their status, opening, reading), never the threads
// that ask for them, and never under the lock. No file waits behind others' reads that do not
// return, or return slowly: a worker has the queue in hand only while the file access it is in
// has lasted less than handOverMs (or it is between accesses, decoding), and the queue goes to
// other workers, up to maxWorkersInHand at once, as soon as fewer have it in hand. A file system
// where a worker sits in such an access (a share that has gone or crawls) is stalled; files are
// told apart by the file system they lie on, not by any text of their names: workers find each
// file one name at a time (FilePathWalk), each step timed with the file system it touches, known
// without a word to its server, and a walk handed out while file systems are stalled stops before
// it would touch one. So finding out that a file lies on a stalled share costs only the steps on
// the way (local ones), however many folders and links lead there. The files found there (or on
// the way there) wait behind every other file, and may never take the last maxWorkersInHand of
// the maxWorkers, so that a file elsewhere is read within a hand-over or so however many files of
// stalled file systems come first, however spread. A worker out of hand finishes its file alone
// if it ever answers. An access that lasts unansweredMs makes the file one that does not answer
// (SampleEntry::hasNotAnswered).
//
// An entry that nobody holds (a player waiting for it or playing it, a job, a worker) and nobody
// has asked for in keepAliveMs is forgotten.
//
// It is made of its phases: the entries and their lifetime (SampleEntryList), the workers
// (SampleWorkerPool) and the schedule of its passes (SampleLoaderThread); it keeps the players'
// requests and makes the passes.
class SampleDataCache final
{
public:
    static constexpr juce::uint32 keepAliveMs = SampleEntryList::keepAliveMs;
    static constexpr juce::uint32 handOverMs = SampleWorkerPool::handOverMs;
    static constexpr int maxWorkersInHand = SampleWorkerPool::maxWorkersInHand;
    static constexpr juce::uint32 leaveBehindMs = SampleWorkerPool::leaveBehindMs;

    // Workers at most whose file has not been judged unanswered, to keep the threads of a process
    // within bounds should documents name hundreds of files on a share that crawls; the files of
    // stalled file systems take no more than maxWorkers - maxWorkersInHand of them. Each
    // file has one worker at most (an entry in work is never forgotten, nor given a second worker,
    // and a cache made later joins a read a worker was left behind in: see LeftBehindWork); a
    // worker on a file that does not answer (SampleEntry::unansweredMs) no longer counts, so that
    // dead files, however many, never stop the loading of every other file, each costing its
    // thread until it answers. Workers that have nothing to do end, but one.
    static constexpr int maxWorkers = SampleWorkerPool::maxWorkers;

    // The singleton starts its loader thread, whose workers do the file work; tests make caches
    // without one and run passes directly, which do the file work themselves.
    explicit SampleDataCache (bool startLoader = true);

    // Stops the loader first (see stopLoader).
    ~SampleDataCache();

    // The process-wide cache, made with its loader on first use (null for a call made while it is
    // being made) and gone when the framework shuts down.
    static SampleDataCache* getInstance();
    static SampleDataCache* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();

    // Ends the offline waits served by the loader and stops it and its workers, waiting for each
    // worker to end unless (or until) it sits in a file access that has lasted leaveBehindMs, or
    // has not ended in good time whatever it does (SampleWorkerPool::stop): that one is left behind,
    // with nothing but its own work, so that the cache can go. Idempotent.
    void stopLoader();

    // A new ask for the file (a player or an impulse response asking for it anew): as
    // getOrCreate, but an entry whose file has been read (loaded, or failed) is followed by a look
    // at the file, which a worker makes: the file is read again when it is another file than the
    // one read, or has another size, modification or change time since, or when that read failed
    // (readFailed: a share that dropped), and those who hold the earlier entry keep it. Otherwise
    // the look stands for the earlier one (SampleEntry::getUnchangedEarlier), which those who
    // asked take instead. While the look lasts, asks are answered with it, and what was read is
    // at hand (readBefore) for those who play it meanwhile (see SampleEntryList). An entry in
    // work is returned as it is.
    SampleEntry::Ptr request (const juce::String& name);

    // For an entry an ask was answered with: while it is a look at the file that has not yet found
    // whether the file changed, the entry that read the file before, when that holds the audio,
    // to play meanwhile; null otherwise.
    SampleEntry::Ptr readBefore (const SampleEntry::Ptr& asked) const;

    // The entry for name, made when new (unexamined: the loader examines it at its next pass,
    // which this wakes), or joining the read a worker of an earlier cache was left behind in; null
    // for an empty name. Restarts the entry's countdown. A failure stays as it is.
    SampleEntry::Ptr getOrCreate (const juce::String& name);

    // The entry for name when one exists (the look at its file while one lasts, the earlier one
    // for a look that has found the file unchanged); nothing is refreshed or made.
    SampleEntry::Ptr find (const juce::String& name) const;

    // For a reader that has taken what it needs from an entry: the cache forgets the entry at once
    // when nobody but the caller holds it, so that its audio goes with the caller's reference
    // instead of staying until its countdown ends.
    void forgetIfUnused (const SampleEntry::Ptr& entry);
    int getNumEntries() const;

    // Players' hand-overs (see SampleRequest), served by every pass until they ask to be removed.
    void addRequest (const SampleRequest::Ptr& request);

    // One loader pass: forgets the entries whose countdown has ended, serves player requests
    // (telling them of a file that does not answer), and hands out file work: new entries are
    // examined first (their headers), in request order, then examined entries are decoded, each
    // file opened anew; files of stalled file systems come after all others. A cache with
    // a loader hands pieces to workers until maxWorkersInHand have the queue in hand (or the
    // workers allowed are undecided); one without does the examinations and one decode itself. An
    // entry whose file or audio cannot be allocated for (or for which no worker can be had) fails
    // as outOfMemory. Returns whether it handed out or did any work.
    bool runLoaderPass (const std::function<bool()>& shouldExit = [] { return false; });

    // Wakes the loader for a pass.
    static void wakeLoader();

    // For tests: while held, the loader thread makes no passes, so that a test can keep a file from
    // loading for as long as it needs, or make passes itself. Holding returns once a pass under
    // way has ended.
    void holdLoaderForTests (bool shouldHold) { loader.hold (shouldHold); }
    bool isLoaderHeld() const noexcept { return loader.isHeld(); }

    // For tests: whether the loader thread sleeps until something changes, with no pass due by
    // time alone.
    bool isLoaderIdle() const noexcept { return loader.isIdle(); }

    // The loader thread, after its pass: how long until a pass is due by time alone (-1: none is):
    // a worker's access that reaches handOverMs or SampleEntry::unansweredMs, an entry's countdown
    // that ends, a player's offer or hand-back to look at again a hand-over later.
    int msUntilTimedPass() const;

    juce::StringArray searchFolders;
    std::shared_ptr<juce::ZipFile> archive;

private:
    // Every new entry, then one decode, done by the pass itself (a cache without a loader).
    bool doWorkHere (const std::function<bool()>& shouldExit);
    bool handOutWork();
    void endOfflineWaits();
    SampleFileSources sources() const { return { searchFolders, archive }; }

    SampleEntryList entries;
    mutable juce::CriticalSection lock; // of the requests
    juce::ReferenceCountedArray<SampleRequest> requests;
    SampleWorkerPool workers; // the loader thread's, then the stopping thread's
    SampleLoaderThread loader;
    const bool threaded;
    juce::AudioFormatManager formats; // for the work done by passes themselves

    JUCE_DECLARE_NON_COPYABLE (SampleDataCache)
};
} // namespace tarvex::SampleFileManager
