#pragma once

#include "JoinableThread.h"
#include "SampleFileWorker.h"
#include "SampleRequest.h"

#include <juce_events/juce_events.h>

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
// that ask for them, and never under the lock. A file on a share that stops answering holds up
// its own worker alone: once a worker's access of a file has lasted handOverMs, the next file goes
// to another worker, and the stuck one finishes its file alone if it ever answers. An access that
// lasts unansweredMs makes the file one that does not answer (SampleEntry::hasNotAnswered).
class SampleDataCache final
{
public:
    // Loader passes an entry lives after its last repeated request (passes while it is in work not
    // counted).
    static constexpr int keepAlivePasses = 1000;

    // A worker whose file access has lasted this long no longer holds up the queue.
    static constexpr juce::uint32 handOverMs = 200;

    // At shutdown, a worker whose file access has lasted this long is left behind in it.
    static constexpr juce::uint32 leaveBehindMs = 1000;

    // Workers at most whose file has not been judged unanswered: past that the queue waits for one
    // of them. A worker on a file that does not answer (SampleEntry::unansweredMs) no longer
    // counts, so that dead files, however many, never stop the loading of every other file; each
    // costs its thread until it answers, one per file (an entry in work is never forgotten, so a
    // file asked for again is not given a second worker).
    static constexpr int maxWorkers = 16;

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
    void request (const juce::String& name);

    // The entry for name, made when new (unexamined: the loader examines it at its next pass,
    // which this wakes); null for an empty name. Refreshes the entry's countdown.
    SampleEntry::Ptr getOrCreate (const juce::String& name);

    // The entry for name when one exists; nothing is refreshed or made.
    SampleEntry::Ptr find (const juce::String& name) const;

    // For a reader that has taken what it needs from an entry: the cache forgets the entry at once
    // when nobody but the caller holds it, so that its audio goes with the caller's reference
    // instead of staying until its countdown ends.
    void forgetIfUnused (const SampleEntry::Ptr& entry);
    int getNumEntries() const;

    // Players' hand-overs (see SampleRequest), served by every pass until they ask to be removed.
    void addRequest (const SampleRequest::Ptr& request);

    // One loader pass: counts down, forgets, serves player requests (telling them of a file that
    // does not answer), and hands out the next file work: new entries are examined first (their
    // headers), in request order, then the first examined entry is decoded, its file opened anew. A cache with a loader hands one piece to a worker, unless one is at
    // work on a file that answers; one without does all of that work itself. An entry whose
    // file or audio cannot be allocated for (or for which no worker can be had) fails as
    // outOfMemory. Returns whether it handed out or did any work.
    bool runLoaderPass (const std::function<bool()>& shouldExit = [] { return false; });

    // Wakes the loader for an early pass.
    void wakeLoader() { loaderWake->signal(); }

    // For tests: while held, the loader thread makes no passes, so that a test can keep a file from
    // loading for as long as it needs.
    void holdLoaderForTests (bool shouldHold);
    bool isLoaderHeld() const noexcept { return loaderHeld.load(); }

    juce::StringArray searchFolders;
    std::shared_ptr<juce::ZipFile> archive;

private:
    std::optional<SampleFileWork> nextWork();
    bool doWorkHere (const std::function<bool()>& shouldExit);
    bool handOutWork();
    SampleFileWorker* keepOneIdleWorker();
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
    juce::AudioFormatManager formats; // for the work done by passes themselves

    JUCE_DECLARE_NON_COPYABLE (SampleDataCache)
};
} // namespace tarvex::SampleFileManager
