#pragma once

#include "FileAccessWatch.h"
#include "RegularFileInputStream.h"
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

    explicit SampleEntry (const juce::String& requestedName) : name (requestedName) {}

    // For a new ask of a name whose entry has been read (loaded, or failed): a look at the file,
    // which reads it anew unless its examination finds the very file readBefore read, unchanged
    // (see checkAgainstEarlier). Made by the cache, before any worker sees it.
    SampleEntry (const juce::String& requestedName, const Ptr& readBefore)
        : name (requestedName), earlier (readBefore), madeForNewAsk (true), earlierHoldsAudio (readBefore->getState() == loaded)
    {
        place.store (readBefore->getPlace(), std::memory_order_relaxed);
    }

    int getState() const noexcept { return state.load (std::memory_order_acquire); }
    void setState (int newState) noexcept { state.exchange (newState, std::memory_order_acq_rel); }

    // A file whose access (a read, an open, any call on its way) has not returned in this long
    // does not answer: a network share whose server has gone. Long enough for any read that
    // answers, a slow share's included; only the time inside the access counts (FileAccessWatch).
    static constexpr juce::uint32 unansweredMs = 5000;

    // An access that has lasted this long is slow: its file system is stalled (a share slow to
    // answer, a disk spinning up), and the loader's queue goes to another worker.
    static constexpr juce::uint32 handOverMs = 100;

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

    // The file system the loader last found the file on, or last stopped before on its way to it
    // (see FilePathWalk); unknown until then. The loader puts the files of stalled file systems
    // behind all others.
    FileAccessWatch::Place getPlace() const noexcept { return place.load (std::memory_order_acquire); }
    void setPlace (FileAccessWatch::Place where) noexcept { place.store (where, std::memory_order_release); }

    // The worker examining a look, once it has opened the file (or found none): whether it is the
    // file the earlier entry read, as it was then (its outcome standing, unless that was a read
    // that failed). If so the look is done with, standing for the earlier one
    // (getUnchangedEarlier); otherwise it reads the file anew.
    bool checkAgainstEarlier (const FileIdentity& opened)
    {
        if (! madeForNewAsk || verdict.load (std::memory_order_acquire) != Verdict::undecided)
            return false;
        const bool unchanged = earlier->getState() != readFailed && opened.isKnown() && earlier->identity == opened;
        verdict.store (unchanged ? Verdict::unchanged : Verdict::changed, std::memory_order_release);
        return unchanged;
    }

    // Loader, for a look it has not handed to a worker, at a file that lies beyond a file system
    // that does not answer: the earlier one answers when it holds the file's audio (nothing says
    // the file changed, and what was read plays, as it did before the share went), rather than a
    // worker that would wait there for good. Whether it now stands for the earlier one.
    bool standForEarlier() noexcept
    {
        if (! earlierHoldsAudio || ! isLooking())
            return false;
        verdict.store (Verdict::unchanged, std::memory_order_release);
        return true;
    }

    // Whether this is a look (made for a new ask) that has not yet found whether the file changed.
    bool isLooking() const noexcept { return madeForNewAsk && verdict.load (std::memory_order_acquire) == Verdict::undecided; }
    bool isLook() const noexcept { return madeForNewAsk; }

    // Whether what was read answers those who asked for the file anew while this look lasts (its
    // own result replacing it, should it find a change). Offline only once the look does not
    // answer, so that a render never depends on how long the look took; in real time once a call
    // of it has waited a hand-over: a look that answers sooner (a local disk's) is waited for, so
    // that a player takes the file as it is now before it plays anything, rather than playing what
    // was read for a moment and stopping when the edit replaces it.
    bool letsWhatWasReadAnswer (bool offline) const noexcept
    {
        return isLooking() && getMsWithoutAnswer() >= (offline ? unansweredMs : handOverMs);
    }

    // Any thread: for a look that found the file unchanged, the entry that read it (which those
    // who asked take instead); null otherwise.
    Ptr getUnchangedEarlier() const noexcept { return verdict.load (std::memory_order_acquire) == Verdict::unchanged ? earlier : nullptr; }

    // The entry list, under its lock: the entry a look looks at, and letting go of it once the
    // look has found a change (and answers in its place).
    const Ptr& getEarlier() const noexcept { return earlier; }
    void letGoOfEarlier() noexcept { earlier = nullptr; }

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
    int systemError = 0;           // why a file that exists did not open (fileMissing), could not be reached (unreachable) or a read failed (errno)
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
    juce::String fileName;
    FileIdentity identity; // of the file as its loader last opened it (unknown: none was)

private:
    // Written by whoever has the look in hand: its worker, or the loader before it hands it out.
    enum class Verdict
    {
        undecided,
        unchanged, // the earlier entry answers
        changed    // the file is read anew
    };

    Ptr earlier; // of a look: read by its worker while undecided, by others once unchanged, let go of by the list once changed
    const bool madeForNewAsk = false;
    const bool earlierHoldsAudio = false;
    std::atomic<Verdict> verdict { Verdict::undecided };
    std::atomic<juce::uint64> place { FileAccessWatch::unknownPlace };
    std::atomic<int> state { created };
    std::atomic<bool> inWork { false };
    const std::shared_ptr<FileAccessWatch> accessWatch = std::make_shared<FileAccessWatch>();
};
} // namespace tarvex::SampleFileManager
