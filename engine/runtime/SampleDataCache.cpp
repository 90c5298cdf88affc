#include "SampleDataCache.h"

#include "LeftBehindWork.h"
#include "OfflineWait.h"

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
    for (;;)
    {
        // Read before the exit request is looked at and before the pass, so that neither a stop
        // nor a change that comes meanwhile is ever slept through.
        const auto seen = OfflineWait::generation();
        if (threadShouldExit())
            break;
        cache.runLoaderThreadPass ([this] { return threadShouldExit(); });
        const int due = cache.isLoaderHeld() ? -1 : cache.msUntilTimedPass();
        cache.loaderIdle.store (due < 0);
        OfflineWait::waitForNotification (seen, due);
        cache.loaderIdle.store (false);
    }
}

SampleDataCache::SampleDataCache (bool startLoader) : loader (*this), threaded (startLoader)
{
    formats.registerBasicFormats();

    if (startLoader)
        loader.startThread();
}

SampleDataCache::~SampleDataCache()
{
    stopLoader();

    const juce::ScopedLock sl (lock);
    entriesByName.clear();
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

void SampleDataCache::wakeLoader()
{
    OfflineWait::notify();
}

SampleEntry::Ptr SampleDataCache::request (const juce::String& name)
{
    return findOrMake (name, true);
}

SampleEntry::Ptr SampleDataCache::getOrCreate (const juce::String& name)
{
    return findOrMake (name, false);
}

namespace
{
    // How long since `since` on OfflineWait's clock; a clock a test set back counts as no time.
    juce::uint32 msSince (juce::uint32 since, juce::uint32 now) noexcept
    {
        return now - since < 0x80000000u ? now - since : 0u;
    }

    // Whether the entry's file has been read, to its end or to a failure.
    bool hasBeenRead (const SampleEntry& entry) noexcept
    {
        const int state = entry.getState();
        return state == loaded || isFailure (state);
    }
} // namespace

SampleEntry::Ptr SampleDataCache::findOrMake (const juce::String& name, bool isNewAsk)
{
    if (name.isEmpty())
        return nullptr;

    SampleEntry::Ptr entry;
    {
        const juce::ScopedLock sl (lock);
        const auto now = OfflineWait::now();

        auto* existing = findListed (name);

        // A file being read (or looked at again) is as new as an ask can find it.
        if (existing != nullptr && (! isNewAsk || ! hasBeenRead (*existing)))
        {
            existing->lastWanted = now;
            return existing;
        }

        entry = LeftBehindWork::take (name);
        if (entry == nullptr)
            entry = existing != nullptr ? new SampleEntry (name, existing) : new SampleEntry (name);
        entry->lastWanted = now;

        // Room first: nothing thrown leaves the map and the list apart.
        entriesByName.reserve (entriesByName.size() + 1);
        if (existing != nullptr)
            entries.set (entries.indexOf (existing), entry); // those who hold the earlier entry keep what it has
        else
            entries.add (entry);
        entriesByName[name] = entry.get();
    }

    wakeLoader();
    return entry;
}

SampleEntry* SampleDataCache::findListed (const juce::String& name)
{
    const auto found = entriesByName.find (name);
    if (found == entriesByName.end())
        return nullptr;
    if (found->second->getUnchangedEarlier() != nullptr)
        putBackEarlier (entries.indexOf (found->second));
    return found->second;
}

void SampleDataCache::putBackEarlier (int index)
{
    // The entry made for a new ask found the file unchanged: the earlier one, which answered that
    // ask, takes its place again (so that those who hold it and those who ask later share it).
    auto* asked = entries.getObjectPointerUnchecked (index);
    const auto earlier = asked->getUnchangedEarlier();
    earlier->lastWanted = asked->lastWanted;
    if (const auto found = entriesByName.find (asked->name); found != entriesByName.end() && found->second == asked)
        found->second = earlier.get();
    entries.set (index, earlier);
}

void SampleDataCache::forget (int index)
{
    auto* entry = entries.getObjectPointerUnchecked (index);
    if (const auto found = entriesByName.find (entry->name); found != entriesByName.end() && found->second == entry)
        entriesByName.erase (found);
    entries.remove (index);
}

SampleEntry::Ptr SampleDataCache::find (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    const auto found = entriesByName.find (name);
    if (found == entriesByName.end())
        return nullptr;
    auto earlier = found->second->getUnchangedEarlier();
    return earlier != nullptr ? earlier : SampleEntry::Ptr (found->second);
}

void SampleDataCache::forgetIfUnused (const SampleEntry::Ptr& entry)
{
    const juce::ScopedLock sl (lock);

    // Held by the list and by the caller only.
    if (entry != nullptr && entry->getReferenceCount() == 2)
        if (const int index = entries.indexOf (entry.get()); index >= 0)
            forget (index);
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

std::optional<SampleFileWork> SampleDataCache::nextWork (const FileSystemPlaces& stalled, bool stalledMayHaveIt)
{
    // Made before the entry is marked, so that nothing thrown leaves one marked in work. Files not
    // known to lie on a stalled file system are walked to with the stalled ones avoided: the walk
    // stops before one, at once, and its file joins the others behind it.
    SampleFileWork work { nullptr, SampleFileWork::Kind::examine, { searchFolders, archive }, stalled };

    const auto isStalled = [&stalled] (const SampleEntry& entry)
    {
        const auto place = entry.getPlace();
        return place != FileAccessWatch::unknownPlace && std::find (stalled.begin(), stalled.end(), place) != stalled.end();
    };

    // Files elsewhere first; headers before decodes, so that a file that cannot be read is
    // answered at once, without waiting for a decode before it.
    const juce::ScopedLock sl (lock);
    for (const bool ofStalled : { false, true })
    {
        if (ofStalled && (! stalledMayHaveIt || stalled.empty()))
            break;

        for (const auto kind : { SampleFileWork::Kind::examine, SampleFileWork::Kind::decode })
        {
            const int wanted = kind == SampleFileWork::Kind::examine ? created : queued;
            for (int i = 0; i < entries.size(); ++i)
            {
                auto* entry = entries.getObjectPointerUnchecked (i);
                if (entry->getState() == wanted && ! entry->isInWork() && isStalled (*entry) == ofStalled
                    && entry->getUnchangedEarlier() == nullptr)
                {
                    // A look that would wait on a stalled file system (its walk may have stopped
                    // there since the loader last looked): what was read answers instead.
                    if (ofStalled && entry->standForEarlierUnlessLookedAt())
                    {
                        putBackEarlier (i);
                        continue;
                    }
                    entry->setInWork (true);
                    work.entry = entry;
                    work.kind = kind;
                    if (ofStalled)
                        work.avoid.clear(); // its own worker, to wait on the file system
                    return work;
                }
            }
        }
    }
    return std::nullopt;
}

bool SampleDataCache::doWorkHere (const std::function<bool()>& shouldExit)
{
    bool worked = false;

    // Every new entry, then one decode.
    const FileSystemPlaces none;
    for (auto work = nextWork (none, false); work; work = shouldExit() ? std::nullopt : nextWork (none, false))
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
        auto worker = std::make_unique<SampleFileWorker>();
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

void SampleDataCache::answerStalledLooksWithEarlier (const FileSystemPlaces& stalled)
{
    const juce::ScopedLock sl (lock);
    for (int i = entries.size(); --i >= 0;)
    {
        auto* entry = entries.getObjectPointerUnchecked (i);
        if (! entry->awaitsLookAtEarlier())
            continue;
        // Its worker sits in an access that has lasted a hand-over, or its walk stopped before a
        // stalled file system (or it would be handed to one): one worker waits on the share at
        // most, however often the file is asked for anew meanwhile.
        const auto place = entry->getPlace();
        const bool stalledLook = entry->isInWork() ? entry->getMsWithoutAnswer() >= handOverMs
                                                   : std::find (stalled.begin(), stalled.end(), place) != stalled.end();
        if (stalledLook && entry->standForEarlierUnlessLookedAt())
            putBackEarlier (i);
    }
}

bool SampleDataCache::handOutWork()
{
    // Busy workers have the queue in hand while the access they are in is short (or they decode
    // between accesses); one in a longer access leaves the queue to others, and the file system it
    // sits on is stalled: its files go to the last.
    int inHand = 0, undecided = 0;
    FileSystemPlaces stalled;
    for (const auto& worker : workers)
    {
        if (worker->isIdle())
            continue;
        const auto access = worker->getAccess();
        undecided += access.ms < SampleEntry::unansweredMs ? 1 : 0;
        if (access.ms < handOverMs)
            ++inHand;
        else if (access.place != FileAccessWatch::unknownPlace && std::find (stalled.begin(), stalled.end(), access.place) == stalled.end())
            stalled.push_back (access.place);
    }

    answerStalledLooksWithEarlier (stalled);

    bool handedOut = false;
    while (inHand < maxWorkersInHand && undecided < maxWorkers)
    {
        auto work = nextWork (stalled, undecided < maxWorkers - maxWorkersInHand);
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
        const auto now = OfflineWait::now();

        for (int i = entries.size(); --i >= 0;)
        {
            if (entries.getObjectPointerUnchecked (i)->getUnchangedEarlier() != nullptr)
                putBackEarlier (i);

            auto* entry = entries.getObjectPointerUnchecked (i);
            // Held by more than the list: a player, a job or a worker (while in work, asked for
            // again, the file would get a second worker, and a second thread would wait on a file
            // that does not answer). The countdown starts once nobody holds it.
            if (entry->getReferenceCount() > 1 || entry->isInWork())
                entry->lastWanted = now;
            else if (msSince (entry->lastWanted, now) >= keepAliveMs)
            {
                forgotten.emplace_back (entry);
                forget (i);
            }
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

    // A player's new name is looked up once; its request holds the entry from then on.
    for (const auto& request : pending)
    {
        request->dropHandedBack();
        if (request->getStatus() == SampleRequest::requested && request->takeNewAsk())
            request->serve (this->request (request->getName()));
    }

    const bool worked = shouldExit() ? false : threaded ? handOutWork() : doWorkHere (shouldExit);

    for (const auto& request : pending)
        request->serve();

    return worked;
}

int SampleDataCache::msUntilTimedPass() const
{
    constexpr juce::uint32 none = 0xffffffffu;
    juce::uint32 due = none;
    const auto earlier = [&due] (juce::uint32 ms) { due = std::min (due, ms); };

    // A worker's access that will reach a threshold; one between accesses may enter one at any
    // moment, and is looked at again a hand-over later.
    for (const auto& worker : workers)
    {
        if (worker->isIdle())
            continue;
        const auto waited = worker->getMsInAccess();
        if (waited < handOverMs)
            earlier (handOverMs - waited);
        else if (waited < SampleEntry::unansweredMs)
            earlier (SampleEntry::unansweredMs - waited);
    }

    const juce::ScopedLock sl (lock);
    const auto now = OfflineWait::now();
    for (auto* entry : entries)
        if (entry->getReferenceCount() == 1 && ! entry->isInWork())
            earlier (keepAliveMs - std::min (keepAliveMs, msSince (entry->lastWanted, now)));

    // A player takes an offer on the audio thread, which tells nobody: the entry it hands back is
    // dropped a hand-over later.
    for (auto* request : requests)
        if (const int status = request->getStatus(); status == SampleRequest::offered || status == SampleRequest::handedBack)
            earlier (handOverMs);

    return due == none ? -1 : (int) due;
}
} // namespace tarvex::SampleFileManager
