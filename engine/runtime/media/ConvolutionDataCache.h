#pragma once

#include "ConvolutionJob.h"
#include "SampleDataCache.h"

#include <functional>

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

// The process-wide list of impulse-response jobs and the thread that prepares them, one at a time,
// in creation order among the requested jobs whose file the sample cache has loaded.
class ConvolutionDataCache final : public juce::DeletedAtShutdown
{
public:
    // The singleton starts its thread and uses the sample-cache singleton; tests pass their own
    // sample cache and run passes directly.
    ConvolutionDataCache();
    ConvolutionDataCache (SampleFileManager::SampleDataCache& samples, bool startThread);

    // Ends every offline wait for a job and stops the thread, which drops a preparation in work at
    // its next look at the stop request.
    ~ConvolutionDataCache() override;

    JUCE_DECLARE_SINGLETON (ConvolutionDataCache, false)

    // A new job, appended to the list.
    ConvolutionJob::Ptr createJob();
    int getNumJobs() const;

    // One pass: drops removed jobs, frees the sets the audio thread is done with, sets up the
    // convolvers of newly claimed voice slots, then looks at the requested jobs in order: fails
    // those whose file failed, tells those whose file does not answer, and prepares the first
    // whose file is loaded; a job whose file is not there yet holds up no other. A preparation that
    // throws fails its job. A preparation asks shouldStop (and whether its job was removed)
    // between its steps and within its long loops, and once stopped gives the job back to
    // requested, unprepared. Once the response is taken from the file, the sample cache forgets
    // the file unless someone else holds it or another requested job names it. A preparation that
    // cannot allocate fails its job for want of memory (and a file that could not be decoded for
    // want of it fails it so too). A file asked for anew whose look at it lasts is prepared from
    // what was read (SampleEntry::letsWhatWasReadAnswer), and asked for again should the look find
    // it changed.
    void runPass (const std::function<bool()>& shouldStop = [] { return false; });

private:
    void prepare (ConvolutionJob& job, SampleFileManager::SampleEntry::Ptr entry, const std::function<bool()>& shouldStop);
    void followLook (ConvolutionJob& job);
    void failPreparation (ConvolutionJob& job, const SampleFileManager::SampleEntry::Ptr& entry, ConvolutionJob::Failure why);
    bool isRequestedByAnotherJob (const ConvolutionJob& job) const;

    SampleFileManager::SampleDataCache& sampleCache;
    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<ConvolutionJob> jobs;
    ConvolutionDataThread thread;

    JUCE_DECLARE_NON_COPYABLE (ConvolutionDataCache)
};
} // namespace tarvex::ConvolutionDataManager
