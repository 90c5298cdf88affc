#pragma once

#include "OfflineWait.h"
#include "SampleFileReader.h"

#include <atomic>

namespace tarvex::SampleFileManager
{
// One requested name of the sample cache. Held by reference count: the cache forgets an entry by
// dropping its own reference, so a reader still using it keeps it alive. The loader writes the
// audio and the properties before it sets `state` to loaded, and never changes them after that.
class SampleEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleEntry>;

    explicit SampleEntry (const juce::String& requestedName) : name (requestedName) {}

    int getState() const noexcept { return state.load (std::memory_order_acquire); }
    void setState (int newState) noexcept { state.exchange (newState, std::memory_order_acq_rel); }

    // Loader: its work on the file begins, or the file has answered (a read returned); then the
    // work ends.
    void noteFileAnswered() noexcept
    {
        answeredAt.store (OfflineWait::now(), std::memory_order_relaxed);
        onFile.store (true, std::memory_order_release);
    }
    void noteFileDone() noexcept { onFile.store (false, std::memory_order_release); }

    // How long the loader has waited on this file since it last answered (on the clock of
    // OfflineWait); 0 while the loader is not working on it.
    juce::uint32 getMsWithoutAnswer() const noexcept
    {
        return onFile.load (std::memory_order_acquire) ? OfflineWait::now() - answeredAt.load (std::memory_order_relaxed) : 0u;
    }

    void setProperties (const SampleProperties& p) noexcept
    {
        length = p.length;
        statedLength = p.statedLength;
        numChannels = p.numChannels;
        sampleRate = p.sampleRate;
        hasLoop = p.hasLoop;
        loopStart = p.loopStart;
        loopEnd = p.loopEnd;
        loopType = p.loopType;
        hasRootNote = p.hasRootNote;
        rootNote = p.rootNote;
    }

    int length = 0;
    int numChannels = 0;
    juce::int64 statedLength = 0;  // as the file's header states it
    juce::int64 missingFrames = 0; // of statedLength, that the loaded file turned out not to hold
    int openError = 0;             // fileMissing for a file that exists: why it did not open (errno)
    AlignedAudioBuffer audio;
    juce::AudioBuffer<float> overview { 2, 512 };
    double sampleRate = 44100.0;
    bool hasLoop = false;
    int loopStart = 0, loopEnd = 0;
    int loopType = 0;
    bool hasRootNote = false;
    float rootNote = 43.0f;
    juce::int64 dataOffset = 0;
    RwavPoints points;
    int keepAlive = -1; // loader passes left; -1 = no countdown. Guarded by the cache lock.
    std::atomic<float> progress { 0.0f };
    const juce::String name;
    juce::String fileName;

private:
    std::atomic<int> state { created };
    std::atomic<bool> onFile { false };
    std::atomic<juce::uint32> answeredAt { 0 };
};
} // namespace tarvex::SampleFileManager
