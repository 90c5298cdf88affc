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

    // For a new ask of a name whose entry has been read (loaded, or failed): an entry that reads
    // the file again, unless its examination finds the very file readBefore read, unchanged (see
    // checkAgainstEarlier). Made by the cache, before any worker sees it.
    SampleEntry (const juce::String& requestedName, const Ptr& readBefore)
        : name (requestedName), earlier (readBefore), earlierHoldsAudio (readBefore->getState() == loaded)
    {
        place.store (readBefore->getPlace(), std::memory_order_relaxed);
    }

    int getState() const noexcept { return state.load (std::memory_order_acquire); }
    void setState (int newState) noexcept { state.exchange (newState, std::memory_order_acq_rel); }

    // A file whose access (a read, an open, any call on its way) has not returned in this long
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

    // The file system the loader last found the file on, or last stopped before on its way to it
    // (see FilePathWalk); unknown until then. The loader puts the files of stalled file systems
    // behind all others.
    FileAccessWatch::Place getPlace() const noexcept { return place.load (std::memory_order_acquire); }
    void setPlace (FileAccessWatch::Place where) noexcept { place.store (where, std::memory_order_release); }

    // The worker examining an entry made for a new ask, once it has opened the file (or found
    // none): whether it is the file the earlier entry read, as it was then (its outcome standing,
    // unless that was a read that failed). If so the entry is done with, standing for the earlier
    // one (getUnchangedEarlier); otherwise it lets go of the earlier one and reads the file anew.
    bool checkAgainstEarlier (const FileIdentity& opened)
    {
        if (earlier == nullptr)
            return false;
        if (earlier->getState() != readFailed && opened.isKnown() && earlier->identity == opened)
        {
            decide (Verdict::unchanged);
            return true;
        }
        if (! decide (Verdict::changed))
            return true; // the loader has let the earlier one answer meanwhile
        earlier = nullptr;
        return false;
    }

    // Loader: for an entry made for a new ask whose look at the file cannot be had without waiting
    // (its own look has waited, or the file lies beyond a file system that does not answer), the
    // earlier one answers when it holds the file's audio: nothing says the file changed, and what
    // was read plays, as it did before the share went. Whether it now stands for the earlier one.
    bool standForEarlierUnlessLookedAt() noexcept { return earlierHoldsAudio && decide (Verdict::unchanged); }

    // Whether nothing has yet decided between the earlier entry and a read of the file anew.
    bool awaitsLookAtEarlier() const noexcept { return earlierHoldsAudio && verdict.load (std::memory_order_acquire) == Verdict::undecided; }

    // Any thread: for an entry found to stand for its earlier one, that one (which those who asked
    // take instead, and the cache puts back in its place); null otherwise.
    Ptr getUnchangedEarlier() const noexcept { return verdict.load (std::memory_order_acquire) == Verdict::unchanged ? earlier : nullptr; }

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
    enum class Verdict
    {
        undecided,
        unchanged, // the earlier entry answers
        changed    // the file is read anew
    };

    // The first to decide (the worker's look, or the loader for want of one) decides for good.
    bool decide (Verdict v) noexcept
    {
        auto expected = Verdict::undecided;
        return verdict.compare_exchange_strong (expected, v, std::memory_order_acq_rel) || expected == v;
    }

    Ptr earlier; // see checkAgainstEarlier: read by others once unchanged, let go of by the worker once changed
    const bool earlierHoldsAudio = false;
    std::atomic<Verdict> verdict { Verdict::undecided };
    std::atomic<juce::uint64> place { FileAccessWatch::unknownPlace };
    std::atomic<int> state { created };
    std::atomic<bool> inWork { false };
    const std::shared_ptr<FileAccessWatch> accessWatch = std::make_shared<FileAccessWatch>();
};
} // namespace tarvex::SampleFileManager
