#pragma once

#include "FileAccessWatch.h"
#include "SampleFileReader.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace tarvex::SampleFileManager
{
// One requested name of the sample cache. Held by reference count: the cache forgets an entry by
// dropping its own reference, so a reader still using it keeps it alive. The loader writes the
// audio and the properties before it sets `state` to loaded, and never changes them after that.
class SampleEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleEntry>;

    explicit SampleEntry (const juce::String& requestedName) : name (requestedName), group (groupOf (requestedName)) {}

    // The folder a name is in, as its text says (nothing for a name without one): the files of
    // one folder are mostly on one disk or share, and a worker stuck in one of them says little
    // of the files of others.
    static juce::String groupOf (const juce::String& name)
    {
        return name.substring (0, std::max (name.lastIndexOfChar ('/'), name.lastIndexOfChar ('\\')) + 1);
    }

    int getState() const noexcept { return state.load (std::memory_order_acquire); }
    void setState (int newState) noexcept { state.exchange (newState, std::memory_order_acq_rel); }

    // A file whose access (a read, an open, a look at its status) has not returned in this long
    // does not answer: a network share whose server has gone. Long enough for any read that
    // answers, a slow share's included; only the time inside the access counts (FileAccessWatch).
    static constexpr juce::uint32 unansweredMs = 5000;

    // The loader's file accesses for this entry are timed on this while it works on the file.
    // Shared, so that the loader can watch a worker's access without holding the entry (and its
    // audio) alive.
    const std::shared_ptr<FileAccessWatch>& getAccessWatch() const noexcept { return accessWatch; }

    // How long the loader's access of the file under way has lasted; 0 while none is.
    juce::uint32 getMsWithoutAnswer() const noexcept { return accessWatch->getMsInAccess(); }
    bool hasNotAnswered() const noexcept { return getMsWithoutAnswer() >= unansweredMs; }

    // Whether a loader works on the file (examines or decodes it): set by the loader that hands
    // the work out, cleared by whoever did the work once it is done.
    bool isInWork() const noexcept { return inWork.load (std::memory_order_acquire); }
    void setInWork (bool working) noexcept { inWork.store (working, std::memory_order_release); }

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
    int systemError = 0;           // why a file that exists did not open (fileMissing) or a read failed (errno)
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
    juce::uint32 lastWanted = 0; // when last asked for or held (OfflineWait's clock). Guarded by the cache lock.
    std::atomic<float> progress { 0.0f };
    const juce::String name;
    const juce::String group; // groupOf (name)
    juce::String fileName;

private:
    std::atomic<int> state { created };
    std::atomic<bool> inWork { false };
    const std::shared_ptr<FileAccessWatch> accessWatch = std::make_shared<FileAccessWatch>();
};
} // namespace tarvex::SampleFileManager
