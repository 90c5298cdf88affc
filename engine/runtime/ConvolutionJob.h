#pragma once

#include "ImpulseResponsePreparation.h"
#include "units/dsp/PartitionedConvolver.h"

#include <array>
#include <atomic>

namespace tarvex
{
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
// referred to, not copied, until the job stores it.
struct ConvolutionRequest
{
    double engineSampleRate = 0.0;
    const juce::String& sampleName;
    bool reverse = false, normalise = false, peakNormalise = false;
    float startFraction = 0.0f;
};

// The prepared impulse response of one impulse-response device: a left and a right convolver for
// each of the four voice slots. The audio thread asks for updates and reads the convolvers; the
// convolution thread prepares them. Two sets of convolvers take turns: a preparation always fills
// the set no voice is using and makes it current when done, so no convolver is written while a
// voice may run it.
class ConvolutionJob : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ConvolutionJob>;
    static constexpr int numVoiceSlots = 4;
    static constexpr int headBlockSize = 16;
    static constexpr int tailBlockSize = 512;
    static constexpr int offlineWaitMs = 1000;

    // Audio thread, once per block. Stores the request and marks the job requested when a value or
    // the rate differs from the stored ones (or the first time), unless the job is already
    // requested or working; the old name goes to retireList so it is not freed here. With wait
    // (offline), then waits up to a second for the job to be ready or to fail.
    void requestUpdate (const ConvolutionRequest& request, bool wait, RetireList* retireList) noexcept;

    int getState() const noexcept { return state.load (std::memory_order_acquire); }

    // Audio thread, only while ready: the convolvers of a voice slot (0..3).
    PartitionedConvolver& getLeft (int voiceSlot) noexcept { return sets[(size_t) activeSet.load (std::memory_order_acquire)].left[(size_t) (voiceSlot & 3)]; }
    PartitionedConvolver& getRight (int voiceSlot) noexcept { return sets[(size_t) activeSet.load (std::memory_order_acquire)].right[(size_t) (voiceSlot & 3)]; }

    // Convolution thread: takes the job from requested to working, or failed when the file failed.
    bool beginWork() noexcept;
    void fail() noexcept { state.store (failed, std::memory_order_release); }

    // Convolution thread, while working: sets the spare convolvers up from a prepared response and
    // makes them current; ready, or failed when there is nothing to convolve with.
    void install (const PreparedImpulseResponse& prepared);

    const juce::String& getSampleName() const noexcept { return sampleName; }
    ImpulseResponseSettings getSettings() const noexcept { return settings; }

    std::atomic<bool> removeRequested { false };
    std::atomic<bool> forceRequest { true };

private:
    struct ConvolverSet
    {
        std::array<PartitionedConvolver, numVoiceSlots> left, right;
    };

    ImpulseResponseSettings settings;
    juce::String sampleName;
    std::array<ConvolverSet, 2> sets;
    std::atomic<int> activeSet { 0 };
    std::atomic<int> state { idle };
};

// A device's hold on its job.
struct ConvolutionJobHandle
{
    ConvolutionJob::Ptr job;
};
} // namespace tarvex::ConvolutionDataManager
