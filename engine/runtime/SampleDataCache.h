#pragma once

#include "JoinableThread.h"
#include "SampleFileWorker.h"
#include "SampleRequest.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <optional>
#include <vector>

namespace tarvex::SampleFileManager
{
class SampleDataCache;

// Makes the cache's passes, one every 10 ms or as soon as a worker has finished its work. It never
// touches a file: it hands the file work to workers (SampleFileWorker).
class SampleLoaderThread final : public JoinableThread
{
public:
    SampleLoaderThread (SampleDataCache& owner, std::shared_ptr<juce::WaitableEvent> wake)
        : JoinableThread ("Tarvex Sample Loader Thread"), cache (owner), wakeUp (std::move (wake))
    {
    }

private:
    void run() override;

    SampleDataCache& cache;
    const std::shared_ptr<juce::WaitableEvent> wakeUp;
};

// The process-wide cache of decoded sample files, keyed by the name they were requested under.
// Names that are not rooted paths are looked up in `archive` (none is set in this system).
//
// Only the loader's workers touch the files (their status, opening, reading), never the threads
// that ask for them, and never under the lock. No file waits behind others' reads that do not
// return, or return slowly: a worker has the queue in hand only while the file access it is in
// has lasted less than handOverMs (or it is between accesses, decoding), and the queue goes to
// other workers, up to maxWorkersInHand at once, as soon as fewer have it in hand. So dead or slow
// files cost the files after them handOverMs for each maxWorkersInHand of them (16: 0.2 s); a
// worker out of hand finishes its file alone if it ever answers. An access that
// lasts unansweredMs makes the file one that does not answer (SampleEntry::hasNotAnswered).
class SampleDataCache final
{
public:
    // Loader passes an entry lives after its last repeated request (passes while it is in work not
    // counted).
    static constexpr int keepAlivePasses = 1000;

    // A worker whose file access has lasted this long no longer holds up the queue.
    static constexpr juce::uint32 handOverMs = 100;

    // Workers at most that have the queue in hand: files that answer are decoded this many at a
    // time.
    static constexpr int maxWorkersInHand = 8;

    // At shutdown, a worker whose file access has lasted this long is left behind in it.
    static constexpr juce::uint32 leaveBehindMs = 1000;

    // Workers at most whose file has not been judged unanswered, to keep the threads of a process
    // within bounds should documents name hundreds of files on a share that crawls. Each file has
    // one worker at most (an entry in work is never forgotten, nor given a second worker, and a
    // cache made later joins a read a worker was left behind in: see LeftBehindWork); a worker on
    // a file that does not answer (SampleEntry::unansweredMs) no longer counts, so that dead files,
    // however many, never stop the loading of every other file, each costing its thread until it
    // answers. Workers that have nothing to do end, but one.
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

    // Preload request of a document sample-file value; an empty name asks for nothing. Safe while
    // the cache is being made (the request is then dropped).
    static void requestSample (const juce::String& name);

    // A new ask for the file (a document naming it, a player or an impulse response asking for it
    // anew): as getOrCreate, but a file whose last read failed (readFailed: a share that dropped)
    // is read again, in a new entry.
    SampleEntry::Ptr request (const juce::String& name);

    // The entry for name, made when new (unexamined: the loader examines it at its next pass,
    // which this wakes), or joining the read a worker of an earlier cache was left behind in; null
    // for an empty name. Refreshes the entry's countdown. A failure stays as it is.
    SampleEntry::Ptr getOrCreate (const juce::String& name);

    // The entry for name when one exists; nothing is refreshed or made.
    SampleEntry::Ptr find (const juce::String& name) const;

    // The entry a player's request for name was last answered with (loaded, or why it failed), once
    // answered; null when no player has had an answer for it. Nothing is refreshed or made.
    SampleEntry::Ptr findPlayerAnswer (const juce::String& name) const;

    // For a reader that has taken what it needs from an entry: the cache forgets the entry at once
    // when nobody but the caller holds it, so that its audio goes with the caller's reference
    // instead of staying until its countdown ends.
    void forgetIfUnused (const SampleEntry::Ptr& entry);
    int getNumEntries() const;

    // Players' hand-overs (see SampleRequest), served by every pass until they ask to be removed.
    void addRequest (const SampleRequest::Ptr& request);

    // One loader pass: counts down, forgets, serves player requests (telling them of a file that
    // does not answer), and hands out file work: new entries are examined first (their headers),
    // in request order, then examined entries are decoded, each file opened anew. A cache with a
    // loader hands pieces to workers until maxWorkersInHand have the queue in hand (or maxWorkers
    // are undecided); one without does the examinations and one decode itself. An entry whose file
    // or audio cannot be allocated for (or for which no worker can be had) fails as outOfMemory.
    // Returns whether it handed out or did any work.
    bool runLoaderPass (const std::function<bool()>& shouldExit = [] { return false; });

    // Wakes the loader for an early pass.
    void wakeLoader() { loaderWake->signal(); }

    // For tests: while held, the loader thread makes no passes, so that a test can keep a file from
    // loading for as long as it needs, or make passes itself. Holding returns once a pass under
    // way has ended.
    void holdLoaderForTests (bool shouldHold);
    bool isLoaderHeld() const noexcept { return loaderHeld.load(); }

    juce::StringArray searchFolders;
    std::shared_ptr<juce::ZipFile> archive;

private:
    friend class SampleLoaderThread;

    // The loader thread's pass, unless the loader is held.
    void runLoaderThreadPass (const std::function<bool()>& shouldExit);

    SampleEntry::Ptr findOrMake (const juce::String& name, bool readAgainAfterAFailedRead);
    std::optional<SampleFileWork> nextWork();
    bool doWorkHere (const std::function<bool()>& shouldExit);
    bool handOutWork();
    void endIdleWorkersButOne();
    SampleFileWorker* startWorker();
    void serve (const std::vector<SampleRequest::Ptr>& pending);
    void endOfflineWaits();

    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<SampleEntry> entries; // in request order
    juce::ReferenceCountedArray<SampleRequest> requests;
    const std::shared_ptr<juce::WaitableEvent> loaderWake = std::make_shared<juce::WaitableEvent>();
    SampleLoaderThread loader;
    const bool threaded;
    std::vector<std::unique_ptr<SampleFileWorker>> workers; // the loader thread's, then the stopping thread's
    std::atomic<bool> loaderHeld { false };
    std::mutex passLock; // the loader thread's across each of its passes
    juce::AudioFormatManager formats; // for the work done by passes themselves

    JUCE_DECLARE_NON_COPYABLE (SampleDataCache)
};
} // namespace tarvex::SampleFileManager
