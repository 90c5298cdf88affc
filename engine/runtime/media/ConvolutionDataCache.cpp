#include "ConvolutionDataCache.h"

#include <cxxabi.h>

#include <utility>

namespace tarvex::ConvolutionDataManager
{
using namespace SampleFileManager;

JUCE_IMPLEMENT_SINGLETON (ConvolutionDataCache)

void ConvolutionDataThread::run()
{
    while (! threadShouldExit())
    {
        cache.runPass ([this] { return threadShouldExit(); });
        wait (10);
    }
}

// The sample cache is made (if need be) before this cache is, as the argument of the constructor
// delegated to: the framework's shutdown deletes the module-wide caches last made first, so this
// one and its thread go while the sample cache they read is still there. Made after it, the sample
// cache went first, and a pass on the way out used it freed, or made a new one that nothing
// deleted, with its loader thread left running into an unloaded module.
ConvolutionDataCache::ConvolutionDataCache() : ConvolutionDataCache (*SampleDataCache::getInstance(), true) {}

ConvolutionDataCache::ConvolutionDataCache (SampleDataCache& samples, bool startThread)
    : sampleCache (samples), thread (*this)
{
    if (startThread)
        thread.startThread();
}

ConvolutionDataCache::~ConvolutionDataCache()
{
    {
        const juce::ScopedLock sl (lock);
        for (auto* job : jobs)
            job->abandon();
    }

    thread.stopThread();

    const juce::ScopedLock sl (lock);
    jobs.clear();
    clearSingletonInstance();
}

ConvolutionJob::Ptr ConvolutionDataCache::createJob()
{
    ConvolutionJob::Ptr job (new ConvolutionJob());
    const juce::ScopedLock sl (lock);
    jobs.add (job);
    return job;
}

int ConvolutionDataCache::getNumJobs() const
{
    const juce::ScopedLock sl (lock);
    return jobs.size();
}

void ConvolutionDataCache::runPass (const std::function<bool()>& shouldStop)
{
    // Standard containers, room made before anything changes: out of memory they throw (and the
    // pass is dropped, see JoinableThread), where the framework's arrays would crash.
    std::vector<ConvolutionJob::Ptr> current, dropped;

    {
        const juce::ScopedLock sl (lock);
        dropped.reserve ((size_t) jobs.size());
        current.reserve ((size_t) jobs.size());

        for (int i = jobs.size(); --i >= 0;)
            if (jobs.getObjectPointerUnchecked (i)->removeRequested.load())
                dropped.emplace_back (jobs.removeAndReturn (i));

        current.assign (jobs.begin(), jobs.end());
    }

    dropped.clear();

    for (const auto& job : current)
    {
        job->freeRetiredSets();
        job->setUpClaimedSlots ([job, &shouldStop] { return shouldStop() || job->removeRequested.load(); });
        followLook (*job);
    }

    // The first requested job whose file has loaded is prepared; those whose file failed fail; the
    // others wait for their file, each on its own, so that a file that takes long (or never
    // answers) holds up no other job.
    for (const auto& job : current)
    {
        if (shouldStop())
            return;
        if (job->getState() != requested)
            continue;

        SampleEntry::Ptr entry;
        try
        {
            job->makeRoomToRetire();
            // The job's name is stable while it is requested: the audio thread writes it only otherwise.
            const auto& name = job->getSampleName();
            if (job->takeNewRequest())
            {
                job->followedLook = nullptr;
                entry = sampleCache.request (name);
            }
            else
            {
                entry = sampleCache.getOrCreate (name);
            }
        }
        catch (const std::bad_alloc&)
        {
            continue; // nothing changed: a later pass tries again
        }

        // Asked for anew, what was read answers while a slow look at the file lasts.
        SampleEntry::Ptr look;
        if (auto before = sampleCache.readBefore (entry); before != nullptr && entry->letsWhatWasReadAnswer (job->isOffline()))
            look = std::exchange (entry, std::move (before));

        const int entryState = entry != nullptr ? entry->getState() : fileMissing;

        if (entryState == loaded)
        {
            if (job->beginWork())
            {
                job->followedLook = std::move (look);
                prepare (*job, std::move (entry), shouldStop);
            }
            return; // one preparation a pass: the removals and new voices are looked at in between
        }

        if (isFailure (entryState))
        {
            if (entry != nullptr)
            {
                job->noteFileLength (entry->statedLength, entry->missingFrames);
                job->noteFileFailure (entryState, entry->systemError);
            }
            job->fail (entryState == outOfMemory ? ConvolutionJob::Failure::outOfMemory : ConvolutionJob::Failure::file);
        }
        else if (entry->hasNotAnswered())
            job->noteFileUnanswered();
    }
}

void ConvolutionDataCache::followLook (ConvolutionJob& job)
{
    // A response prepared from what was read while a look at its file lasted: once the look is
    // over, a file it found changed is asked for again (at the device's next block), to be
    // prepared as it is now. A job requested since then follows what that request finds.
    auto& look = job.followedLook;
    if (look == nullptr || job.getState() == requested)
        return;
    if (look->getUnchangedEarlier() != nullptr)
    {
        look = nullptr;
        return;
    }
    if (const int state = look->getState(); state == loaded || isFailure (state))
    {
        look = nullptr;
        job.forceRequest = true;
    }
}

bool ConvolutionDataCache::isRequestedByAnotherJob (const ConvolutionJob& job) const
{
    const juce::ScopedLock sl (lock);
    for (auto* other : jobs)
        if (other != &job && other->getState() == requested && other->getSampleName() == job.getSampleName())
            return true;
    return false;
}

void ConvolutionDataCache::failPreparation (ConvolutionJob& job, const SampleEntry::Ptr& entry, ConvolutionJob::Failure why)
{
    if (entry != nullptr && ! isRequestedByAnotherJob (job))
        sampleCache.forgetIfUnused (entry);
    job.fail (why);
    job.freeRetiredSets();
}

void ConvolutionDataCache::prepare (ConvolutionJob& job, SampleEntry::Ptr entry, const std::function<bool()>& shouldStop)
{
    // At each look at the stop request the set the voices played is also let go once they are
    // done with it, so that a change of response does not hold the old one to the end. A job its
    // device has dropped (the engine went) is not worth finishing either.
    const auto stopped = [&job, &shouldStop] { return shouldStop() || job.removeRequested.load(); };
    const auto checkpoint = [&job, &stopped]
    {
        job.freeRetiredSets();
        return stopped();
    };

    job.noteFileLength (entry->statedLength, entry->missingFrames);
    std::unique_ptr<ConvolverSet> set;

    try
    {
        // The prepared audio, and then the decoded file, are let go before the convolvers are set
        // up, so that neither takes memory beside them (both go back to the system: see
        // AlignedMemory). The file is decoded again should a setting change.
        set = ConvolverSet::create (prepareImpulseResponse (entry->audio, entry->length, entry->sampleRate, job.getSettings(), checkpoint),
                                    checkpoint);

        if (set != nullptr && ! isRequestedByAnotherJob (job))
        {
            sampleCache.forgetIfUnused (entry);
            entry = nullptr;
        }

        if (set != nullptr)
            set->setUpSlots (job.getClaimedSlots(), checkpoint);
    }
    catch (const std::bad_alloc&)
    {
        // What was made so far went with the unwinding; the decoded file goes too, unless another
        // job or player needs it, so that a response that does not fit leaves nothing behind.
        failPreparation (job, entry, ConvolutionJob::Failure::outOfMemory);
        return;
    }
    catch (const abi::__forced_unwind&)
    {
        throw; // a cancelled thread must unwind
    }
    catch (...)
    {
        // Left working, the job would never be answered.
        failPreparation (job, entry, ConvolutionJob::Failure::file);
        return;
    }

    if (stopped())
        job.dropWork();
    else
        job.install (std::move (set));

    job.freeRetiredSets();
}
} // namespace tarvex::ConvolutionDataManager
