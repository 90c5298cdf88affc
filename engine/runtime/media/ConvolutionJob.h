#pragma once

#include "ConvolverSet.h"
#include "SampleEntry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarvex
{
class EngineContext;
class RetireList;
}

namespace tarvex::ConvolutionDataManager
{
enum ConvolutionJobState : int
{
    idle = 0,
    requested = 1,
    working = 2,
    ready = 3,
    failed = 4
};

// What a job is asked to prepare: a device's committed values at one engine rate. The name is
// referred to, not copied, until the job stores it. Whether its blocks are rendered offline goes
// with it, but changes nothing by itself.
struct ConvolutionRequest
{
    double engineSampleRate = 0.0;
    const juce::String& sampleName;
    bool reverse = false, normalise = false, peakNormalise = false;
    float startFraction = 0.0f;
    bool offline = false;
};

// The prepared impulse response of one impulse-response device. The audio thread asks for updates
// and plays the set of convolvers the job makes current; the convolution thread prepares a new set
// for each request and sets up a pair of convolvers in it for each voice slot a runtime unit has
// claimed, also for slots claimed later. The set a request replaces is freed on the convolution
// thread once the audio thread has finished the block in which it asked, whether or not more
// blocks come (the transport stopped, the plug-in deactivated): no set is kept idle. Each change
// that may answer an offline wait (ready, failed, a slot set up, abandoned) wakes the waiting
// blocks at once.
class ConvolutionJob : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ConvolutionJob>;
    static constexpr int numVoiceSlots = ConvolverSet::numVoiceSlots;

    // Builder or audio thread (atomics only): a runtime unit that plays a voice slot claims it
    // while it lives. Counted, so that a unit leaving and one arriving for the same slot may
    // overlap in any order.
    void claimSlot (int slot) noexcept { claims[(size_t) slot].fetch_add (1, std::memory_order_acq_rel); }
    void releaseSlot (int slot) noexcept { claims[(size_t) slot].fetch_sub (1, std::memory_order_acq_rel); }
    unsigned getClaimedSlots() const noexcept;

    // Audio thread, once per block for each voice slot that plays. Stores the request and marks
    // the job requested when a value or the rate differs from the stored ones (or the first time),
    // unless the job is already requested or working; the old name goes to retireList so it is
    // not freed here.
    void requestUpdate (const ConvolutionRequest& request, int voiceSlot, RetireList* retireList) noexcept;

    // Audio thread, once per block after every voice has played it: no voice plays a set taken in
    // this block or before any more.
    void endBlock() noexcept { blocksEnded.fetch_add (1, std::memory_order_release); }

    int getState() const noexcept { return state.load (std::memory_order_acquire); }

    // Audio thread: the set to play a voice slot from, whose pair of that slot is set up; null
    // unless the job is ready and the pair is.
    ConvolverSet* getReadySet (int voiceSlot) noexcept;

    // Whether a block waiting offline for a voice slot has its answer: the job is ready with the
    // slot's pair set up, has failed, has nothing requested, or will get no answer any more
    // because its thread has stopped.
    bool isAnswered (int voiceSlot) const noexcept;

    // Audio thread, offline: waits until the voice slot has its answer, however long that takes,
    // or until the job's file does not answer (see EngineContext::waitOfflineForFile). Once a wait
    // for the current request has given up, at the limit or on a file that does not answer, later
    // blocks play on without waiting until the next request (the response is still taken should
    // the file load).
    void waitForAnswer (int voiceSlot, EngineContext& context);

    // Convolution thread, while the job is requested: its file does not answer (a read of it has
    // not returned in SampleEntry::unansweredMs), which ends the waits for it. The job stays
    // requested, and is prepared should the file answer after all.
    void noteFileUnanswered() noexcept;

    // Why a job failed: its file, or memory for the response or its convolvers.
    enum class Failure
    {
        file,
        outOfMemory
    };

    // Convolution thread, before beginWork or fail: room to retire the set the voices play, so
    // that neither allocates. May throw std::bad_alloc.
    void makeRoomToRetire() { retired.reserve (retired.size() + 1); }

    // Convolution thread, after makeRoomToRetire. beginWork takes a requested job to working; fail
    // takes a requested or working job to failed. Both retire the set the voices played, which the
    // request ended.
    bool beginWork() noexcept;
    void fail (Failure why = Failure::file) noexcept;

    // Whether memory ran out: the job failed for want of it, or a slot claimed while it was ready
    // got no pair (that voice plays without the wet path until the next request).
    bool ranOutOfMemory() const noexcept;

    // Convolution thread, while working: the length the file's header states and how much of it
    // the file lacked (0 when it held it all), for those who tell how the file fared once its
    // decoded audio is gone.
    void noteFileLength (juce::int64 statedFrames, juce::int64 missingFrames) noexcept
    {
        fileStatedFrames.store (statedFrames, std::memory_order_relaxed);
        fileMissingFrames.store (missingFrames, std::memory_order_relaxed);
    }
    juce::int64 getFileStatedFrames() const noexcept { return fileStatedFrames.load (std::memory_order_relaxed); }
    juce::int64 getFileMissingFrames() const noexcept { return fileMissingFrames.load (std::memory_order_relaxed); }

    // Convolution thread, before failing the job for its file: how the file failed (a
    // SampleFileManager::SampleState, and the system's error number when one says why), for those
    // who tell it once the sample cache has forgotten the file. 0 while the job has not failed so.
    void noteFileFailure (int fileState, int systemError) noexcept
    {
        fileFailure.store (fileState, std::memory_order_relaxed);
        fileSystemError.store (systemError, std::memory_order_relaxed);
    }
    int getFileFailure() const noexcept { return getState() == failed ? fileFailure.load (std::memory_order_relaxed) : 0; }
    int getFileSystemError() const noexcept { return fileSystemError.load (std::memory_order_relaxed); }

    // Convolution thread, while the job is requested: whether this is its first look at the
    // request, which asks the sample cache for the file anew (a file whose last read failed is
    // read again).
    bool takeNewRequest() noexcept { return std::exchange (newRequest, false); }

    // Convolution thread, while the job is requested: whether the request was made offline, whose
    // blocks wait for what the file is now (in real time what was read answers while a look at
    // the file lasts).
    bool isOffline() const noexcept { return offlineRequest; }

    // The convolution thread's: a look at the file, asked for anew, that lasted when the response
    // was prepared from what was read, followed until it is over; null for none.
    SampleFileManager::SampleEntry::Ptr followedLook;

    // Convolution thread, while working: makes a prepared set current (ready), or fails the job
    // when there is none; dropWork gives the job back to requested after a stopped preparation.
    void install (std::unique_ptr<ConvolverSet> set) noexcept;
    void dropWork() noexcept { state.store (requested, std::memory_order_release); }

    // Convolution thread: sets up the pairs of slots claimed since the current set was made. A
    // pair that cannot be allocated leaves its slot without one, answered, until the next request:
    // the other slots play on.
    void setUpClaimedSlots (const std::function<bool()>& shouldStop = [] { return false; });

    // Convolution thread: frees the retired sets that the audio thread is done with, which it is
    // once the block of the request has ended (endBlock), or once some voice slot has started two
    // blocks since the request (the first may still be the block of the request).
    void freeRetiredSets();

    // Convolution thread, or a test driving the passes: the current set and the retired ones not
    // yet freed.
    int getNumSets() const noexcept { return (playingSet != nullptr ? 1 : 0) + (int) retired.size(); }

    // The cache's thread is stopping: waits for this job end.
    void abandon() noexcept;

    const juce::String& getSampleName() const noexcept { return sampleName; }
    ImpulseResponseSettings getSettings() const noexcept { return settings; }

    std::atomic<bool> removeRequested { false };
    std::atomic<bool> forceRequest { true };

private:
    using SlotBlocks = std::array<std::uint32_t, numVoiceSlots>;

    struct RetiredSet
    {
        std::unique_ptr<ConvolverSet> set;
        SlotBlocks blocksAtRequest;
        std::uint32_t blocksEndedAtRequest;
    };

    void retirePlayingSet();

    ImpulseResponseSettings settings;
    juce::String sampleName;
    std::array<std::atomic<int>, numVoiceSlots> claims {};
    std::array<std::atomic<std::uint32_t>, numVoiceSlots> blocksStarted {}; // requestUpdate calls per slot
    SlotBlocks blocksAtRequest {};                                          // stored with each request
    std::atomic<std::uint32_t> blocksEnded { 0 };                           // endBlock calls
    std::uint32_t blocksEndedAtRequest = 0;                                 // stored with each request

    std::unique_ptr<ConvolverSet> playingSet; // the convolution thread's
    std::atomic<ConvolverSet*> playing { nullptr };
    std::vector<RetiredSet> retired;

    std::atomic<int> state { idle };
    std::atomic<bool> lackedMemory { false };
    std::atomic<juce::int64> fileStatedFrames { 0 }, fileMissingFrames { 0 };
    std::atomic<int> fileFailure { 0 }, fileSystemError { 0 };
    bool newRequest = false;     // set by the audio thread as it requests, taken by the convolution thread
    bool offlineRequest = false; // likewise
    std::atomic<unsigned> slotsWithoutMemory { 0 }; // of the current set
    std::atomic<bool> abandoned { false };
    std::atomic<bool> fileUnanswered { false }; // of the current request
    bool waitGaveUp = false;                    // audio thread
};

// A device's hold on its job.
struct ConvolutionJobHandle
{
    ConvolutionJob::Ptr job;
};
} // namespace tarvex::ConvolutionDataManager
