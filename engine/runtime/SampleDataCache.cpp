#include "SampleDataCache.h"

#include "RegularFileInputStream.h"

namespace tarvex::SampleFileManager
{
namespace
{
    // The framework's shutdown deletes this holder of the process-wide cache (as every
    // DeletedAtShutdown object, the last made first). It deletes the cache, unless the loader had
    // to be left behind in a read that does not come back: then the cache stays for good, since
    // the loader may still return into it.
    class SharedCache final : public juce::DeletedAtShutdown
    {
    public:
        SharedCache() : cache (new SampleDataCache (true)) {}

        ~SharedCache() override
        {
            if (cache->stopLoader())
                delete cache;
            else
                keepForGood (cache);
            clearSingletonInstance();
        }

        SampleDataCache* const cache;

        JUCE_DECLARE_SINGLETON (SharedCache, false)
        JUCE_DECLARE_NON_COPYABLE (SharedCache)
    };

    JUCE_IMPLEMENT_SINGLETON (SharedCache)
} // namespace

void SampleLoaderThread::run()
{
    while (! threadShouldExit())
    {
        if (! cache.isLoaderHeld())
            cache.runLoaderPass ([this] { return threadShouldExit(); });
        wait (10);
    }
}

SampleDataCache::SampleDataCache (bool startLoader) : loader (*this)
{
    loaderFormats.registerBasicFormats();

    if (startLoader)
        loader.startThread();
}

SampleDataCache::~SampleDataCache()
{
    endOfflineWaits();
    loader.stopThread();

    const juce::ScopedLock sl (lock);
    entries.clear();
    requests.clear();
}

SampleDataCache* SampleDataCache::getInstance()
{
    auto* shared = SharedCache::getInstance();
    return shared != nullptr ? shared->cache : nullptr;
}

SampleDataCache* SampleDataCache::getInstanceWithoutCreating() noexcept
{
    auto* shared = SharedCache::getInstanceWithoutCreating();
    return shared != nullptr ? shared->cache : nullptr;
}

void SampleDataCache::deleteInstance()
{
    SharedCache::deleteInstance();
}

void SampleDataCache::endOfflineWaits()
{
    // A block waiting offline for one of these ends now rather than wait for a loader that stops.
    const juce::ScopedLock sl (lock);
    for (auto* request : requests)
        request->setServed (false);
}

bool SampleDataCache::stopLoader()
{
    endOfflineWaits();
    loader.signalThreadShouldExit();

    // A loader at work notices the request within a chunk, however long a loaded machine makes
    // that; only a read that does not answer is not waited for.
    for (;;)
    {
        const auto waited = getMsLoaderWaitsOnFile();
        if (waited >= unansweredMs)
            return ! loader.leaveBehind();
        if (loader.waitForThreadToEnd ((int) (unansweredMs - waited)))
            return true;
    }
}

juce::uint32 SampleDataCache::getMsLoaderWaitsOnFile() const
{
    const juce::ScopedLock sl (lock);
    return inWork != nullptr ? inWork->getMsWithoutAnswer() : 0u;
}

bool SampleDataCache::isLoaderWaitingOnUnansweredFile() const
{
    return getMsLoaderWaitsOnFile() >= unansweredMs;
}

void SampleDataCache::holdLoaderForTests (bool shouldHold)
{
    loaderHeld.store (shouldHold);
    wakeLoader();
}

void SampleDataCache::requestSample (const juce::String& name)
{
    if (name.isEmpty())
        return;

    if (auto* cache = getInstance())
        cache->request (name);
}

void SampleDataCache::request (const juce::String& name)
{
    getOrCreate (name);
}

SampleEntry::Ptr SampleDataCache::getOrCreate (const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;

    SampleEntry::Ptr entry;
    {
        const juce::ScopedLock sl (lock);

        for (auto* existing : entries)
        {
            if (existing->name == name)
            {
                existing->keepAlive = keepAlivePasses;
                return existing;
            }
        }

        entry = new SampleEntry (name);
        entries.add (entry);
    }

    wakeLoader();
    return entry;
}

SampleEntry::Ptr SampleDataCache::find (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    for (auto* entry : entries)
        if (entry->name == name)
            return entry;
    return nullptr;
}

void SampleDataCache::forgetIfUnused (const SampleEntry::Ptr& entry)
{
    const juce::ScopedLock sl (lock);

    // Held by the list and by the caller only.
    if (entry != nullptr && entry->getReferenceCount() == 2)
        entries.removeObject (entry.get());
}

int SampleDataCache::getNumEntries() const
{
    const juce::ScopedLock sl (lock);
    return entries.size();
}

void SampleDataCache::addRequest (const SampleRequest::Ptr& request)
{
    const juce::ScopedLock sl (lock);
    requests.add (request);
    request->setServed (true);
}

SampleDataCache::ResolvedStream SampleDataCache::resolvePath (const juce::String& name) const
{
    ResolvedStream result;

    const bool rooted = juce::File::isAbsolutePath (name) || name.startsWithChar ('/') || name.startsWithChar ('~')
                     || name.startsWithChar ('\\') || (name.length() > 1 && name[1] == ':');

    if (rooted)
    {
        auto path = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        result.fileName = name.fromLastOccurrenceOf ("\\", false, false);

        // Only regular files count: anything else (a FIFO, a device, a directory) is missing.
        if (! isRegularFile (path))
        {
            for (const auto& folder : searchFolders)
            {
                const juce::File dir (folder);
                if (dir.isDirectory())
                    if (const auto candidate = dir.getChildFile (result.fileName); isRegularFile (candidate))
                        path = candidate;
            }
        }

        if (auto stream = openRegularFile (path, result.openError))
        {
            result.isRwav = path.hasFileExtension (".rwav");
            result.stream = std::move (stream);
        }
    }
    else if (archive != nullptr)
    {
        if (const auto index = archive->getIndexOfFileName (name); index >= 0)
        {
            result.fileName = name.fromLastOccurrenceOf ("/", false, false);
            result.stream.reset (archive->createStreamForEntry (index));
        }
    }

    return result;
}

template <typename Work>
void SampleDataCache::workOnFile (SampleEntry& entry, Work&& work)
{
    {
        const juce::ScopedLock sl (lock);
        inWork = &entry;
    }

    entry.noteFileAnswered();
    try
    {
        work();
    }
    catch (const std::bad_alloc&)
    {
        // What was read or decoded so far went with the unwinding.
        entry.setState (outOfMemory);
    }
    entry.noteFileDone();

    const juce::ScopedLock sl (lock);
    inWork = nullptr;
}

void SampleDataCache::readProperties (SampleEntry& entry)
{
    entry.length = 0;
    entry.numChannels = 0;

    auto resolved = resolvePath (entry.name);
    entry.fileName = resolved.fileName;

    if (resolved.stream == nullptr)
    {
        entry.openError = resolved.openError;
        entry.setState (fileMissing);
        return;
    }

    int state = queued;
    auto reader = createSampleReader (loaderFormats, std::move (resolved.stream),
                                      resolved.isRwav, entry.points, entry.dataOffset, state);
    if (reader != nullptr)
    {
        SampleProperties properties;
        state = examineReader (*reader, properties);
        entry.statedLength = properties.statedLength; // also for a file refused for what it states
        if (state == queued)
            entry.setProperties (properties);
    }

    entry.setState (state);
}

void SampleDataCache::load (SampleEntry& entry, const std::function<bool()>& shouldExit)
{
    entry.progress = 0.0f;

    auto resolved = resolvePath (entry.name);
    if (resolved.stream == nullptr)
    {
        entry.setState (openFailed);
        return;
    }

    int state = queued;
    RwavPoints points = entry.points;
    juce::int64 dataOffset = 0;
    auto reader = createSampleReader (loaderFormats, std::move (resolved.stream), resolved.isRwav, points, dataOffset, state);
    if (reader == nullptr)
    {
        // The file changed since it was examined: it no longer opens as it did.
        entry.setState (openFailed);
        return;
    }

    SampleProperties properties;
    if (state = examineReader (*reader, properties); state != queued)
    {
        entry.statedLength = properties.statedLength;
        entry.setState (state);
        return;
    }

    entry.setProperties (properties);

    AlignedAudioBuffer audio;
    juce::int64 missingFrames = 0;
    const bool complete = decodeSample (*reader, properties, audio, [&] (float progress) {
        entry.noteFileAnswered();
        entry.progress = progress;
        return ! shouldExit() && entry.getState() == queued;
    }, missingFrames);

    if (! complete)
        return;

    entry.missingFrames = missingFrames;
    entry.audio = std::move (audio);
    entry.overview.clear();
    buildSampleOverview (entry.audio, entry.length, entry.overview);
    entry.setState (loaded);
}

void SampleDataCache::serve (const std::vector<SampleRequest::Ptr>& pending)
{
    for (const auto& request : pending)
        if (request->getStatus() == SampleRequest::requested)
            if (const auto entry = find (request->getName()); entry != nullptr)
                request->serve (entry);
}

bool SampleDataCache::runLoaderPass (const std::function<bool()>& shouldExit)
{
    // Standard containers, room made before anything changes: out of memory they throw (and the
    // pass is dropped, see JoinableThread), where the framework's arrays would crash.
    std::vector<SampleEntry::Ptr> forgotten, unexamined;
    std::vector<SampleRequest::Ptr> pending;

    {
        const juce::ScopedLock sl (lock);
        forgotten.reserve ((size_t) entries.size());
        pending.reserve ((size_t) requests.size());

        for (int i = entries.size(); --i >= 0;)
        {
            auto* entry = entries.getObjectPointerUnchecked (i);
            if (entry->keepAlive > 0 && --entry->keepAlive == 0)
                forgotten.emplace_back (entries.removeAndReturn (i));
        }

        for (int i = requests.size(); --i >= 0;)
        {
            if (requests.getObjectPointerUnchecked (i)->removeRequested.load())
                requests.remove (i);
        }
        pending.assign (requests.begin(), requests.end());
    }

    // Forgotten entries die here, off the lock, unless a reader still holds them.
    forgotten.clear();

    for (const auto& request : pending)
    {
        request->dropHandedBack();
        if (request->getStatus() == SampleRequest::requested)
            request->serve (getOrCreate (request->getName()));
    }

    {
        const juce::ScopedLock sl (lock);
        for (auto* entry : entries)
            if (entry->getState() == created)
                unexamined.emplace_back (entry);
    }

    // Headers first, so that a file that cannot be read is answered at once, without waiting for
    // a decode before it.
    for (const auto& entry : unexamined)
    {
        if (shouldExit())
            return true;

        workOnFile (*entry, [this, &entry] { readProperties (*entry); });
    }

    serve (pending);

    SampleEntry::Ptr picked;
    {
        const juce::ScopedLock sl (lock);
        for (auto* entry : entries)
        {
            if (entry->getState() == queued)
            {
                picked = entry;
                break;
            }
        }
    }

    if (picked == nullptr || shouldExit())
        return ! unexamined.empty();

    workOnFile (*picked, [&] { load (*picked, shouldExit); });
    serve (pending);
    return true;
}
} // namespace tarvex::SampleFileManager
