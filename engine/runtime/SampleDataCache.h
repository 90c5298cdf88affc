#pragma once

#include "JoinableThread.h"
#include "SampleFileWorker.h"
#include "SampleRequest.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvex::SampleFileManager
{
class SampleDataCache;

// Makes the cache's passes: one whenever something changes that the cache acts on (a file asked
// for, a worker done, a player's ask, a request going, as OfflineWait is notified), and one when a
// pass is due by time alone (a worker's access that reaches handOverMs or
// SampleEntry::unansweredMs, an entry's countdown that ends, a player's offer or hand-back to look
// at again a hand-over later); otherwise it sleeps, however many workers sit in reads that have
// not returned. It never touches a file: it hands the file work to workers (SampleFileWorker).
class SampleLoaderThread final : public JoinableThread
{
public:
    explicit SampleLoaderThread (SampleDataCache& owner) : JoinableThread ("Tarvex Sample Loader Thread"), cache (owner) {}

private:
    void run() override;

    SampleDataCache& cache;
};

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
class SampleDataCache final
{
public:
    // How long an entry lives once nobody holds it or asks for it (on OfflineWait's clock).
    static constexpr juce::uint32 keepAliveMs = 10000;

    // A worker whose file access has lasted this long no longer holds up the queue.
    static constexpr juce::uint32 handOverMs = 100;

    // Workers at most that have the queue in hand: files that answer are decoded this many at a
    // time.
    static constexpr int maxWorkersInHand = 8;

    // At shutdown, a worker whose file access has lasted this long is left behind in it.
    static constexpr juce::uint32 leaveBehindMs = 1000;

    // Workers at most whose file has not been judged unanswered, to keep the threads of a process
    // within bounds should documents name hundreds of files on a share that crawls; the files of
    // stalled file systems take no more than maxWorkers - maxWorkersInHand of them. Each
    // file has one worker at most (an entry in work is never forgotten, nor given a second worker,
    // and a cache made later joins a read a worker was left behind in: see LeftBehindWork); a
    // worker on a file that does not answer (SampleEntry::unansweredMs) no longer counts, so that
    // dead files, however many, never stop the loading of every other file, each costing its
    // thread until it answers. Workers that have nothing to do end, but one.
    static constexpr int maxWorkers = 256;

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
    // worker to end unless (or until) it sits in a file access that has lasted leaveBehindMs:
    // that one is left behind in it, with nothing but its own work, so that the cache can go.
    // Idempotent.
    void stopLoader();

    // A new ask for the file (a player or an impulse response asking for it anew): as
    // getOrCreate, but an entry whose file has been read (loaded, or failed) is followed by a new
    // one, which a worker examines: the file is read again when it is another file than the one
    // read, or has another size or modification time since, or when that read failed (readFailed:
    // a share that dropped), and those who hold the earlier entry keep it. Otherwise the new entry
    // stands for the earlier one (SampleEntry::getUnchangedEarlier), which those who asked take
    // instead, and which the cache lists again; so it does, when the earlier one holds the audio,
    // should the look at the file wait on a stalled file system. An entry in work is returned as
    // it is.
    SampleEntry::Ptr request (const juce::String& name);

    // The entry for name, made when new (unexamined: the loader examines it at its next pass,
    // which this wakes), or joining the read a worker of an earlier cache was left behind in; null
    // for an empty name. Restarts the entry's countdown. A failure stays as it is.
    SampleEntry::Ptr getOrCreate (const juce::String& name);

    // The entry for name when one exists (the earlier one, for one made for a new ask that has
    // found the file unchanged); nothing is refreshed or made.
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
    void holdLoaderForTests (bool shouldHold);
    bool isLoaderHeld() const noexcept { return loaderHeld.load(); }

    // For tests: whether the loader thread sleeps until something changes, with no pass due by
    // time alone.
    bool isLoaderIdle() const noexcept { return loaderIdle.load(); }

    juce::StringArray searchFolders;
    std::shared_ptr<juce::ZipFile> archive;

private:
    friend class SampleLoaderThread;

    // The loader thread's pass, unless the loader is held.
    void runLoaderThreadPass (const std::function<bool()>& shouldExit);

    SampleEntry::Ptr findOrMake (const juce::String& name, bool isNewAsk);

    // Under the lock: the listed entry of name (the earlier one put back, should the one made for
    // a new ask have found the file unchanged), or null.
    SampleEntry* findListed (const juce::String& name);
    void putBackEarlier (int index);
    void forget (int index);

    // Work on the next file, those of stalled file systems (where a worker sits in an access that
    // has lasted handOverMs) last, and only when stalledMayHaveIt.
    std::optional<SampleFileWork> nextWork (const FileSystemPlaces& stalled, bool stalledMayHaveIt);
    bool doWorkHere (const std::function<bool()>& shouldExit);
    // New asks of a file whose look at it waits on a stalled file system: the entry read before
    // answers, when it holds the audio (see SampleEntry::standForEarlierUnlessLookedAt).
    void answerStalledLooksWithEarlier (const FileSystemPlaces& stalled);
    bool handOutWork();
    void endIdleWorkersButOne();
    SampleFileWorker* startWorker();
    void endOfflineWaits();

    // The loader thread, after its pass: how long until a pass is due by time alone (-1: none is).
    int msUntilTimedPass() const;

    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<SampleEntry> entries;               // in request order
    std::unordered_map<juce::String, SampleEntry*> entriesByName; // the same entries
    juce::ReferenceCountedArray<SampleRequest> requests;
    SampleLoaderThread loader;
    const bool threaded;
    std::vector<std::unique_ptr<SampleFileWorker>> workers; // the loader thread's, then the stopping thread's
    std::atomic<bool> loaderHeld { false }, loaderIdle { false };
    std::mutex passLock; // the loader thread's across each of its passes
    juce::AudioFormatManager formats; // for the work done by passes themselves

    JUCE_DECLARE_NON_COPYABLE (SampleDataCache)
};
} // namespace tarvex::SampleFileManager
