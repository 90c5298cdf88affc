#include "SampleDataCache.h"

#include "LeftBehindWork.h"

#include <algorithm>
#include <utility>

namespace tarvex::SampleFileManager
{
namespace
{
    // The framework's shutdown deletes this holder of the process-wide cache (as every
    // DeletedAtShutdown object, the last made first), and with it the cache. A worker left behind
    // in a read that does not come back keeps only its own work, never the cache.
    class SharedCache final : public juce::DeletedAtShutdown
    {
    public:
        SharedCache() : cache (std::make_unique<SampleDataCache> (true)) {}

        ~SharedCache() override
        {
            cache.reset();
            clearSingletonInstance();
        }

        std::unique_ptr<SampleDataCache> cache;

        JUCE_DECLARE_SINGLETON (SharedCache, false)
        JUCE_DECLARE_NON_COPYABLE (SharedCache)
    };

    JUCE_IMPLEMENT_SINGLETON (SharedCache)
} // namespace

void SampleLoaderThread::run()
{
    while (! threadShouldExit())
    {
        cache.runLoaderThreadPass ([this] { return threadShouldExit(); });
        wakeUp->wait (10);
    }
}

SampleDataCache::SampleDataCache (bool startLoader) : loader (*this, loaderWake), threaded (startLoader)
{
    formats.registerBasicFormats();

    if (startLoader)
        loader.startThread();
}

SampleDataCache::~SampleDataCache()
{
    stopLoader();

    const juce::ScopedLock sl (lock);
    entries.clear();
    requests.clear();
}

SampleDataCache* SampleDataCache::getInstance()
{
    auto* shared = SharedCache::getInstance();
    return shared != nullptr ? shared->cache.get() : nullptr;
}

SampleDataCache* SampleDataCache::getInstanceWithoutCreating() noexcept
{
    auto* shared = SharedCache::getInstanceWithoutCreating();
    return shared != nullptr ? shared->cache.get() : nullptr;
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

void SampleDataCache::stopLoader()
{
    endOfflineWaits();

    // The loader's passes never touch a file: it ends within one.
    loader.signalThreadShouldExit();
    wakeLoader();
    loader.waitForThreadToEnd (-1);

    for (auto& worker : workers)
        worker->signalThreadShouldExit();

    // A worker at work notices the request within a chunk, however long a loaded machine makes
    // that; only one in a file access that has not returned is not waited for.
    for (auto& worker : workers)
    {
        for (;;)
        {
            const auto waited = worker->getMsInAccess();
            if (waited >= leaveBehindMs)
            {
                if (worker->leaveBehind())
                    keepForGood (worker.release()); // it may still return into itself
                break;
            }
            if (worker->waitForThreadToEnd ((int) (leaveBehindMs - waited)))
                break;
        }
    }

    workers.clear();

    // The entries still in work are those of the workers left behind: a cache made later joins
    // their reads.
    const juce::ScopedLock sl (lock);
    for (auto* entry : entries)
        LeftBehindWork::keep (entry);
}

void SampleDataCache::runLoaderThreadPass (const std::function<bool()>& shouldExit)
{
    const std::lock_guard<std::mutex> passing (passLock);
    if (! isLoaderHeld())
        runLoaderPass (shouldExit);
}

void SampleDataCache::holdLoaderForTests (bool shouldHold)
{
    loaderHeld.store (shouldHold);
    if (shouldHold)
    {
        const std::lock_guard<std::mutex> passEnded (passLock);
    }
    wakeLoader();
}

void SampleDataCache::requestSample (const juce::String& name)
{
    if (name.isEmpty())
        return;

    if (auto* cache = getInstance())
        cache->request (name);
}

SampleEntry::Ptr SampleDataCache::request (const juce::String& name)
{
    return findOrMake (name, true);
}

SampleEntry::Ptr SampleDataCache::getOrCreate (const juce::String& name)
{
    return findOrMake (name, false);
}

SampleEntry::Ptr SampleDataCache::findOrMake (const juce::String& name, bool readAgainAfterAFailedRead)
{
    if (name.isEmpty())
        return nullptr;

    SampleEntry::Ptr entry;
    {
        const juce::ScopedLock sl (lock);

        int index = 0;
        for (; index < entries.size(); ++index)
        {
            auto* existing = entries.getObjectPointerUnchecked (index);
            if (existing->name != name)
                continue;
            if (! readAgainAfterAFailedRead || existing->getState() != readFailed)
            {
                existing->keepAlive = keepAlivePasses;
                return existing;
            }
            break; // replaced below: those who hold the failed entry keep its failure
        }

        entry = LeftBehindWork::take (name);
        if (entry != nullptr)
            entry->keepAlive = -1; // as a new entry's
        else
            entry = new SampleEntry (name);

        if (index < entries.size())
            entries.set (index, entry);
        else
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

SampleEntry::Ptr SampleDataCache::findPlayerAnswer (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    for (auto* request : requests)
        if (auto answer = request->getAnswer(); answer != nullptr && answer->name == name)
            return answer;
    return nullptr;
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

void SampleDataCache::serve (const std::vector<SampleRequest::Ptr>& pending)
{
    for (const auto& request : pending)
        if (request->getStatus() == SampleRequest::requested)
            if (const auto entry = find (request->getName()); entry != nullptr)
                request->serve (entry);
}

std::optional<SampleFileWork> SampleDataCache::nextWork()
{
    // Made before the entry is marked, so that nothing thrown leaves one marked in work.
    SampleFileWork work { nullptr, SampleFileWork::Kind::examine, { searchFolders, archive } };

    // Headers first, so that a file that cannot be read is answered at once, without waiting for
    // a decode before it.
    const juce::ScopedLock sl (lock);
    for (const auto kind : { SampleFileWork::Kind::examine, SampleFileWork::Kind::decode })
    {
        const int wanted = kind == SampleFileWork::Kind::examine ? created : queued;
        for (auto* entry : entries)
        {
            if (entry->getState() == wanted && ! entry->isInWork())
            {
                entry->setInWork (true);
                work.entry = entry;
                work.kind = kind;
                return work;
            }
        }
    }
    return std::nullopt;
}

bool SampleDataCache::doWorkHere (const std::function<bool()>& shouldExit)
{
    bool worked = false;

    // Every new entry, then one decode.
    for (auto work = nextWork(); work; work = shouldExit() ? std::nullopt : nextWork())
    {
        work->run (formats, shouldExit);
        work->entry->setInWork (false);
        worked = true;
        if (work->kind == SampleFileWork::Kind::decode)
            break;
    }
    return worked;
}

void SampleDataCache::endIdleWorkersButOne()
{
    bool keptOne = false;
    for (auto it = workers.begin(); it != workers.end();)
    {
        if (! (*it)->isIdle() || ! std::exchange (keptOne, true))
            ++it;
        else
            it = workers.erase (it); // ends at once: it only waits for work
    }
}

SampleFileWorker* SampleDataCache::startWorker()
{
    try
    {
        workers.reserve (workers.size() + 1);
        auto worker = std::make_unique<SampleFileWorker> (loaderWake);
        if (! worker->startThread())
            return nullptr;
        workers.push_back (std::move (worker));
        return workers.back().get();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

bool SampleDataCache::handOutWork()
{
    // Busy workers have the queue in hand while the access they are in is short (or they decode
    // between accesses); one in a longer access leaves the queue to others.
    int inHand = 0, undecided = 0;
    for (const auto& worker : workers)
    {
        if (worker->isIdle())
            continue;
        const auto waited = worker->getMsInAccess();
        inHand += waited < handOverMs ? 1 : 0;
        undecided += waited < SampleEntry::unansweredMs ? 1 : 0;
    }

    bool handedOut = false;
    while (inHand < maxWorkersInHand && undecided < maxWorkers)
    {
        auto work = nextWork();
        if (! work)
            break;

        auto idle = std::find_if (workers.begin(), workers.end(), [] (const auto& w) { return w->isIdle(); });
        auto* worker = idle != workers.end() ? idle->get() : startWorker();
        handedOut = true;

        if (worker == nullptr)
        {
            // No thread (or no memory for one) to be had: the file fails as for want of memory,
            // rather than wait for one.
            work->entry->setState (outOfMemory);
            work->entry->setInWork (false);
            continue;
        }

        worker->give (std::move (*work));
        ++inHand;
        ++undecided;
    }

    endIdleWorkersButOne();
    return handedOut;
}

bool SampleDataCache::runLoaderPass (const std::function<bool()>& shouldExit)
{
    // Standard containers, room made before anything changes: out of memory they throw (and the
    // pass is dropped, see JoinableThread), where the framework's arrays would crash.
    std::vector<SampleEntry::Ptr> forgotten;
    std::vector<SampleRequest::Ptr> pending;

    {
        const juce::ScopedLock sl (lock);
        forgotten.reserve ((size_t) entries.size());
        pending.reserve ((size_t) requests.size());

        for (int i = entries.size(); --i >= 0;)
        {
            auto* entry = entries.getObjectPointerUnchecked (i);
            // Not while in work: asked for again, the file would get a second worker, and a
            // second thread would wait on a file that does not answer.
            if (entry->keepAlive > 0 && ! entry->isInWork() && --entry->keepAlive == 0)
                forgotten.emplace_back (entries.removeAndReturn (i));
        }

        for (int i = requests.size(); --i >= 0;)
        {
            if (requests.getObjectPointerUnchecked (i)->removeRequested.load())
                requests.remove (i);
        }
        pending.assign (requests.begin(), requests.end());
    }

    // Forgotten entries die here, off the lock, unless a reader (or a worker) still holds them.
    forgotten.clear();

    for (const auto& request : pending)
    {
        request->dropHandedBack();
        if (request->getStatus() == SampleRequest::requested)
            request->serve (request->takeNewAsk() ? this->request (request->getName()) : getOrCreate (request->getName()));
    }

    const bool worked = shouldExit() ? false : threaded ? handOutWork() : doWorkHere (shouldExit);
    serve (pending);
    return worked;
}
} // namespace tarvex::SampleFileManager
