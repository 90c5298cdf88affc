#include "SampleDataCache.h"

#include "runtime/OfflineWait.h"

#include <algorithm>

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

SampleDataCache::SampleDataCache (bool startLoader) : loader (*this), threaded (startLoader)
{
    formats.registerBasicFormats();

    if (startLoader)
        loader.startThread();
}

SampleDataCache::~SampleDataCache()
{
    stopLoader();
    entries.clear();

    const juce::ScopedLock sl (lock);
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

    workers.stop();

    // The entries still in work are those of the workers left behind: a cache made later joins
    // their reads.
    entries.keepLeftBehind();
}

void SampleDataCache::wakeLoader()
{
    OfflineWait::notify();
}

SampleEntry::Ptr SampleDataCache::request (const juce::String& name)
{
    bool made = false;
    auto entry = entries.findOrMake (name, true, made);
    if (made)
        wakeLoader();
    return entry;
}

SampleEntry::Ptr SampleDataCache::getOrCreate (const juce::String& name)
{
    bool made = false;
    auto entry = entries.findOrMake (name, false, made);
    if (made)
        wakeLoader();
    return entry;
}

SampleEntry::Ptr SampleDataCache::find (const juce::String& name) const
{
    return entries.find (name);
}

SampleEntry::Ptr SampleDataCache::readBefore (const SampleEntry::Ptr& asked) const
{
    return asked != nullptr ? entries.readBefore (*asked) : nullptr;
}

void SampleDataCache::forgetIfUnused (const SampleEntry::Ptr& entry)
{
    entries.forgetIfUnused (entry);
}

int SampleDataCache::getNumEntries() const
{
    return entries.size();
}

void SampleDataCache::addRequest (const SampleRequest::Ptr& request)
{
    const juce::ScopedLock sl (lock);
    requests.add (request);
    request->setServed (true);
}

bool SampleDataCache::doWorkHere (const std::function<bool()>& shouldExit)
{
    bool worked = false;

    const SampleWorkerPool::Survey none;
    for (auto work = entries.nextWork (sources(), none, false); work; work = shouldExit() ? std::nullopt : entries.nextWork (sources(), none, false))
    {
        work->run (formats, shouldExit);
        work->entry->setInWork (false);
        worked = true;
        if (work->kind == SampleFileWork::Kind::decode)
            break;
    }
    return worked;
}

bool SampleDataCache::handOutWork()
{
    // Busy workers have the queue in hand while the access they are in is short (or they decode
    // between accesses); one in a longer access leaves the queue to others, and the file system it
    // sits on is stalled: its files go to the last.
    auto survey = workers.survey();
    entries.answerLooksBeyondUnanswered (survey);

    bool handedOut = false;
    while (survey.inHand < maxWorkersInHand && survey.undecided < maxWorkers)
    {
        auto work = entries.nextWork (sources(), survey, survey.undecided < maxWorkers - maxWorkersInHand);
        if (! work)
            break;

        handedOut = true;
        if (! workers.give (*work))
        {
            // No thread (or no memory for one) to be had: the file fails as for want of memory,
            // rather than wait for one.
            work->entry->setState (outOfMemory);
            work->entry->setInWork (false);
            continue;
        }
        ++survey.inHand;
        ++survey.undecided;
    }

    workers.endIdleWorkersButOne();
    return handedOut;
}

bool SampleDataCache::runLoaderPass (const std::function<bool()>& shouldExit)
{
    // Standard containers, room made before anything changes: out of memory they throw (and the
    // pass is dropped, see JoinableThread), where the framework's arrays would crash.
    std::vector<SampleEntry::Ptr> forgotten;
    std::vector<SampleRequest::Ptr> pending;

    entries.refresh (forgotten);
    {
        const juce::ScopedLock sl (lock);
        pending.reserve ((size_t) requests.size());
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
        {
            const auto asked = this->request (request->getName());
            request->serve (asked, readBefore (asked));
        }
    }

    const bool worked = shouldExit() ? false : threaded ? handOutWork() : doWorkHere (shouldExit);

    for (const auto& request : pending)
        request->serve();

    return worked;
}

int SampleDataCache::msUntilTimedPass() const
{
    int due = -1;
    const auto earlier = [&due] (int ms)
    {
        if (ms >= 0)
            due = due < 0 ? ms : std::min (due, ms);
    };

    earlier (workers.msUntilThreshold());
    earlier (entries.msUntilForgetting());

    // A player takes an offer (or asks again) on the audio thread, which tells nobody: the entry it
    // hands back is dropped, and what it asks for answered, a hand-over later.
    const juce::ScopedLock sl (lock);
    for (auto* request : requests)
        if (const int status = request->getStatus(); status == SampleRequest::offered || status == SampleRequest::handedBack || request->isAskedAgain())
            earlier ((int) handOverMs);

    return due;
}
} // namespace tarvex::SampleFileManager
