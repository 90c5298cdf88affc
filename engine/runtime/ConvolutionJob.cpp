/*
 * Carries a convolution job through its states. The audio thread's requestUpdate marks the job
 * requested when the request differs from what is stored. The convolution thread's beginWork
 * claims it as working. install then fills the idle convolver set, makes it current and marks the
 * job ready, or marks it failed.
 */
#include "ConvolutionJob.h"

#include "datamodel/RetireList.h"

namespace tarvex::ConvolutionDataManager
{
void ConvolutionJob::requestUpdate (const ConvolutionRequest& r, bool wait, RetireList* retireList) noexcept
{
    const int current = getState();

    // While the job is requested or working, the convolution thread reads the stored name and
    // settings, so they stay untouched. A differing request is compared again on a later block.
    if (current != requested && current != working)
    {
        const bool changed = forceRequest.load() || r.engineSampleRate != settings.engineSampleRate
                          || r.reverse != settings.reverse || r.normalise != settings.normalise
                          || r.peakNormalise != settings.peakNormalise || r.startFraction != settings.startFraction
                          || r.sampleName != sampleName;

        // Without room to retire the old name the request waits for a later block.
        if (changed && (retireList == nullptr || retireList->reserve (1)))
        {
            if (retireList != nullptr)
                retireList->retire (std::move (sampleName));

            sampleName = r.sampleName;
            settings = { r.engineSampleRate, r.reverse, r.normalise, r.peakNormalise, r.startFraction };
            forceRequest = false;
            // The release store publishes the new name and settings before the convolution thread
            // can see the job as requested.
            state.store (requested, std::memory_order_release);
        }
    }

    if (wait)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (getState() != ready && getState() != failed
               && juce::Time::getMillisecondCounter() - start < (juce::uint32) offlineWaitMs)
            juce::Thread::sleep (1);
    }
}

bool ConvolutionJob::beginWork() noexcept
{
    int expected = requested;
    // This succeeds only while the state is still requested, so each request is taken to working
    // at most once.
    return state.compare_exchange_strong (expected, working, std::memory_order_acq_rel);
}

void ConvolutionJob::install (const PreparedImpulseResponse& prepared)
{
    if (! prepared.ok)
    {
        fail();
        return;
    }

    // The length counts frames from the prepared start: for example, 48000 frames with start 1200
    // gives 46800.
    const int length = prepared.frames - prepared.start;
    // For a mono response, the right convolvers read channel 0 as well.
    const int rightChannel = prepared.audio.getNumChannels() > 1 ? 1 : 0;
    const auto left = PartitionedImpulseResponse::create (prepared.audio.getReadPointer (0, prepared.start), length,
                                                          headBlockSize, tailBlockSize);
    const auto right = PartitionedImpulseResponse::create (prepared.audio.getReadPointer (rightChannel, prepared.start), length,
                                                           headBlockSize, tailBlockSize);
    if (left == nullptr || right == nullptr)
    {
        fail();
        return;
    }

    // Voices use the current set only while the job is ready, and the job has been requested or
    // working since at least the block in which a voice last took it; the spare set is idle.
    auto& spare = sets[(size_t) (1 - activeSet.load())];
    for (int slot = 0; slot < numVoiceSlots; ++slot)
    {
        spare.left[(size_t) slot].init (left);
        spare.right[(size_t) slot].init (right);
    }

    // The set is swapped before the job is marked ready, so a voice that sees ready reads the
    // filled set.
    activeSet.store (1 - activeSet.load(), std::memory_order_release);
    state.store (ready, std::memory_order_release);
}
} // namespace tarvex::ConvolutionDataManager
