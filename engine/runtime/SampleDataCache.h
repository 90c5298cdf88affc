#pragma once

#include "JoinableThread.h"
#include "SampleEntry.h"
#include "SampleRequest.h"

#include <juce_events/juce_events.h>

namespace tarvex::SampleFileManager
{
class SampleDataCache;

// Decodes queued entries and forgets entries nobody asked for lately, one pass every 10 ms.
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
class SampleDataCache final : public juce::DeletedAtShutdown
{
public:
    // Loader passes an entry lives after its last repeated request.
    static constexpr int keepAlivePasses = 1000;

    // The singleton starts its loader thread; tests make caches without one and run passes directly.
    explicit SampleDataCache (bool startLoader = true);
    ~SampleDataCache() override;

    JUCE_DECLARE_SINGLETON (SampleDataCache, false)

    // Preload request of a document sample-file value; an empty name asks for nothing. Safe while
    // the cache is being made (the request is then dropped).
    static void requestSample (const juce::String& name);
    void request (const juce::String& name);

    // The entry for name, made and examined at once when new; null for an empty name. Refreshes the
    // entry's countdown.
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

    // One loader pass: counts down, forgets, serves player requests, decodes the first queued
    // entry (an entry whose audio cannot be allocated fails as outOfMemory). Returns whether an
    // entry was decoded.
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
    void readProperties (SampleEntry& entry) const;
    void load (SampleEntry& entry, const std::function<bool()>& shouldExit);

    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<SampleEntry> entries; // in request order
    juce::ReferenceCountedArray<SampleRequest> requests;
    SampleLoaderThread loader;
    std::atomic<bool> loaderHeld { false };
    mutable juce::AudioFormatManager formatManager; // properties, on requesting threads under the lock
    juce::AudioFormatManager loaderFormats;    // decoding, on the loader

    JUCE_DECLARE_NON_COPYABLE (SampleDataCache)
};
} // namespace tarvex::SampleFileManager
