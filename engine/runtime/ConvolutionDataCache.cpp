#include "ConvolutionDataCache.h"


namespace tarvex::ConvolutionDataManager
{
using namespace SampleFileManager;

JUCE_IMPLEMENT_SINGLETON (ConvolutionDataCache)

void ConvolutionDataThread::run()
{
    while (! threadShouldExit())
    {
        cache.runPass();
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
    : sampleCache (&samples), thread (*this)
{
    if (startThread)
        thread.startThread();
}

ConvolutionDataCache::~ConvolutionDataCache()
{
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

void ConvolutionDataCache::runPass()
{
    ConvolutionJob::Ptr picked;
    juce::ReferenceCountedArray<ConvolutionJob> dropped;

    {
        const juce::ScopedLock sl (lock);
        for (int i = jobs.size(); --i >= 0;)
            if (jobs.getObjectPointerUnchecked (i)->removeRequested.load())
                dropped.add (jobs.removeAndReturn (i));

        for (auto* job : jobs)
        {
            if (job->getState() == requested)
            {
                picked = job;
                break;
            }
        }
    }

    dropped.clear();

    if (picked == nullptr)
        return;

    auto* samples = sampleCache != nullptr ? sampleCache : SampleDataCache::getInstance();
    if (samples == nullptr)
        return; // the sample cache is being made: look again next pass

    // The job's name is stable while it is requested: the audio thread writes it only otherwise.
    const auto entry = samples->getOrCreate (picked->getSampleName());
    const int entryState = entry != nullptr ? entry->getState() : fileMissing;

    if (entryState == loaded)
    {
        if (picked->beginWork())
            prepare (*picked, *entry);
    }
    else if (isFailure (entryState))
    {
        picked->fail();
    }
    else
    {
        samples->wakeLoader();
    }
}

void ConvolutionDataCache::prepare (ConvolutionJob& job, const SampleEntry& entry)
{
    job.install (prepareImpulseResponse (entry.audio, entry.length, entry.sampleRate, job.getSettings()));
}
} // namespace tarvex::ConvolutionDataManager
