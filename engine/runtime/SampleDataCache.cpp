#include "SampleDataCache.h"

#include "RegularFileInputStream.h"

namespace tarvex::SampleFileManager
{
JUCE_IMPLEMENT_SINGLETON (SampleDataCache)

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
    formatManager.registerBasicFormats();
    loaderFormats.registerBasicFormats();

    if (startLoader)
        loader.startThread();
}

SampleDataCache::~SampleDataCache()
{
    {
        // A block waiting offline for one of these ends now rather than wait for a loader that stops.
        const juce::ScopedLock sl (lock);
        for (auto* request : requests)
            request->setServed (false);
    }

    loader.stopThread();

    const juce::ScopedLock sl (lock);
    entries.clear();
    requests.clear();
    clearSingletonInstance();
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
    if (name.isEmpty())
        return;

    getOrCreate (name);
    wakeLoader();
}

SampleEntry::Ptr SampleDataCache::getOrCreate (const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;

    const juce::ScopedLock sl (lock);

    for (auto* entry : entries)
    {
        if (entry->name == name)
        {
            entry->keepAlive = keepAlivePasses;
            return entry;
        }
    }

    SampleEntry::Ptr entry (new SampleEntry (name));
    readProperties (*entry);
    entries.add (entry);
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

void SampleDataCache::readProperties (SampleEntry& entry) const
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
    auto reader = createSampleReader (formatManager, std::move (resolved.stream),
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

bool SampleDataCache::runLoaderPass (const std::function<bool()>& shouldExit)
{
    // Standard containers, room made before anything changes: out of memory they throw (and the
    // pass is dropped, see JoinableThread), where the framework's arrays would crash.
    std::vector<SampleEntry::Ptr> forgotten;
    std::vector<SampleRequest::Ptr> pending;
    SampleEntry::Ptr picked;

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

        for (auto* entry : entries)
        {
            if (entry->getState() == queued)
            {
                picked = entry;
                break;
            }
        }
    }

    // Forgotten entries die here, off the lock, unless a reader still holds them.
    forgotten.clear();

    for (const auto& request : pending)
    {
        request->dropHandedBack();
        if (request->getStatus() == SampleRequest::requested)
            request->serve (getOrCreate (request->getName()));
    }

    if (picked == nullptr)
        return false;

    try
    {
        load (*picked, shouldExit);
    }
    catch (const std::bad_alloc&)
    {
        // What was decoded so far went with the unwinding.
        picked->setState (outOfMemory);
    }

    for (const auto& request : pending)
        if (request->getStatus() == SampleRequest::requested && request->getName() == picked->name)
            request->serve (picked);

    return picked->getState() == loaded;
}
} // namespace tarvex::SampleFileManager
