#pragma once

#include "ConvolutionJob.h"
#include "SampleDataCache.h"

namespace tarvex::ConvolutionDataManager
{
class ConvolutionDataCache;

class ConvolutionDataThread final : public JoinableThread
{
public:
    explicit ConvolutionDataThread (ConvolutionDataCache& owner) : JoinableThread ("Tarvex Convolution Update Thread"), cache (owner) {}

private:
    void run() override;

    ConvolutionDataCache& cache;
};

// The process-wide list of impulse-response jobs and the thread that prepares them, one requested
// job at a time in creation order, with files from the sample cache.
class ConvolutionDataCache final : public juce::DeletedAtShutdown
{
public:
    // The singleton starts its thread and uses the sample-cache singleton; tests pass their own
    // sample cache and run passes directly.
    ConvolutionDataCache();
    ConvolutionDataCache (SampleFileManager::SampleDataCache& samples, bool startThread);
    ~ConvolutionDataCache() override;

    JUCE_DECLARE_SINGLETON (ConvolutionDataCache, false)

    // A new job, appended to the list.
    ConvolutionJob::Ptr createJob();
    int getNumJobs() const;

    // One pass: drops removed jobs, then looks at the first requested job: prepares it when its
    // file is loaded, fails it when the file failed, else leaves it (and the jobs after it) for a
    // later pass.
    void runPass();

private:
    void prepare (ConvolutionJob& job, const SampleFileManager::SampleEntry& entry);

    SampleFileManager::SampleDataCache* sampleCache;
    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<ConvolutionJob> jobs;
    ConvolutionDataThread thread;

    JUCE_DECLARE_NON_COPYABLE (ConvolutionDataCache)
};
} // namespace tarvex::ConvolutionDataManager
