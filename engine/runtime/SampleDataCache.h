#pragma once

#include "JoinableThread.h"
#include "SampleEntry.h"
#include "SampleRequest.h"

#include <juce_events/juce_events.h>

namespace tarvex::SampleFileManager
{
class SampleDataCache;

// Examines and decodes requested entries and forgets entries nobody asked for lately, one pass
// every 10 ms. The only thread that reads the files.
class SampleLoaderThread final : public JoinableThread
{
public:
    explicit SampleLoaderThread (SampleDataCache& owner) : JoinableThread ("Tarvex Sample Loader Thread"), cache (owner) {}

private:
    void run() override;

    SampleDataCache& cache;
};

// The process-wide cache of decoded sample files, keyed by the name they were requested under.
// Names that are not rooted paths are looked up in `archive` (none is set in this system).
//
// Only the loader thread touches the files (their status, opening, reading), never the threads
// that ask for them, and it does so without the lock: a file on a share that stops answering holds
// up the loader alone, and nothing ever waits for a read that does not come back.
class SampleDataCache final
{
public:
    // Loader passes an entry lives after its last repeated request.
    static constexpr int keepAlivePasses = 1000;

    // A file the loader has waited on this long without an answer (a read that has not returned)
    // is taken not to answer: the shutdown leaves the loader behind in it.
    static constexpr juce::uint32 unansweredMs = 1000;

    // The singleton starts its loader thread; tests make caches without one and run passes directly.
    explicit SampleDataCache (bool startLoader = true);

    // Stops the loader first, however long that takes: a cache whose loader may sit in a read that
    // does not come back is stopped by stopLoader() first, and not destroyed when it was left.
    ~SampleDataCache();

    // The process-wide cache, made with its loader on first use (null for a call made while it is
    // being made) and gone when the framework shuts down: its loader is stopped then, or, when it
    // sits in a read that has not answered for unansweredMs, left behind with the cache, which is
    // then deliberately never freed.
    static SampleDataCache* getInstance();
    static SampleDataCache* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();

    // Ends the offline waits served by the loader and stops it, waiting for it to end unless (or
    // until) it sits in a read that has not answered for unansweredMs: then it is left behind, and
    // false says that the cache must outlive the process. True when the loader has ended.
    bool stopLoader();

    // Whether the loader waits on a file that has not answered for unansweredMs (the file's
    // entry tells which); nothing after it in the queue is read meanwhile.
    bool isLoaderWaitingOnUnansweredFile() const;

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

    // One loader pass: counts down, forgets, serves player requests, examines the entries made
    // since the last pass (their headers), and decodes the first examined entry, opening its file
    // anew (an entry whose file or audio cannot be allocated for fails as outOfMemory). Returns
    // whether it examined or decoded anything.
    bool runLoaderPass (const std::function<bool()>& shouldExit = [] { return false; });

    // Wakes the loader for an early pass.
    void wakeLoader() { loader.notify(); }

    // For tests: while held, the loader thread makes no passes, so that a test can keep a file from
    // loading for as long as it needs.
    void holdLoaderForTests (bool shouldHold);
    bool isLoaderHeld() const noexcept { return loaderHeld.load(); }

    juce::StringArray searchFolders;
    std::unique_ptr<juce::ZipFile> archive;

private:
    struct ResolvedStream
    {
        std::unique_ptr<juce::InputStream> stream;
        bool isRwav = false;
        juce::String fileName;
        int openError = 0; // no stream from a file that exists: why it did not open
    };

    ResolvedStream resolvePath (const juce::String& name) const;
    void readProperties (SampleEntry& entry);
    void load (SampleEntry& entry, const std::function<bool()>& shouldExit);

    // Runs work on entry's file with the entry marked as the one the loader waits on.
    template <typename Work>
    void workOnFile (SampleEntry& entry, Work&& work);

    void serve (const std::vector<SampleRequest::Ptr>& pending);
    void endOfflineWaits();
    juce::uint32 getMsLoaderWaitsOnFile() const;

    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<SampleEntry> entries; // in request order
    juce::ReferenceCountedArray<SampleRequest> requests;
    SampleEntry::Ptr inWork; // the entry whose file the loader works on, under the lock
    SampleLoaderThread loader;
    std::atomic<bool> loaderHeld { false };
    juce::AudioFormatManager loaderFormats; // the loader's alone

    JUCE_DECLARE_NON_COPYABLE (SampleDataCache)
};
} // namespace tarvex::SampleFileManager
