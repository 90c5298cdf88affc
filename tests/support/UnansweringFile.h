#pragma once

#include "MessagePump.h"

#include "runtime/media/RegularFileInputStream.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvane::test
{
// Stands in for a file on a network share whose server has stopped answering, where FUSE cannot
// be had: while this lives, an engine thread that opens or reads the file (through the engine's
// file layer) does not return until release(), as a read from such a share does not. The files lie
// on the share (a file system of their own, as the file layer tells them apart), or, given the
// folder the share is mounted on, so does everything in that folder.
// The file may answer for a while first: opensAnswered openings go through with all their reads,
// and after them readsAnswered more accesses (the next opening among them), so that a test can
// hold a file up after its header was examined, in the middle of its decoding. Or several files,
// each held from its first access, as files of a share that has gone, each of which may answer
// again on its own (a slow file whose read returns at last). An access from the thread that made
// this (the test's, standing for a host's thread) is never held but counted: no such thread may
// touch the files. One at a time.
class UnansweringFile
{
public:
    explicit UnansweringFile (const juce::File& file, int opensAnswered = 0, int readsAnswered = 0)
        : UnansweringFile (juce::Array<juce::File> { file }, opensAnswered, readsAnswered)
    {
    }

    explicit UnansweringFile (const juce::Array<juce::File>& files, const juce::File& mountedOn = {}) : UnansweringFile (files, 0, 0, mountedOn) {}

    // A file that lies where it lies, on the local disk beside every other file there (one read
    // from a slow or busy disk), rather than on a share of its own.
    struct OnItsDisk
    {
    };
    UnansweringFile (const juce::File& file, OnItsDisk) : UnansweringFile (file)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().onItsDisk = true;
    }

    ~UnansweringFile()
    {
        release();
        tarvex::setFileAccessHookForTests (nullptr);
        tarvex::setFilePlaceHookForTests (nullptr);
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().current = nullptr;
    }

    UnansweringFile (const UnansweringFile&) = delete;
    UnansweringFile& operator= (const UnansweringFile&) = delete;

    // The files answer again: every held access returns, and later ones go through.
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (state().mutex);
            state().released = true;
        }
        state().changed.notify_all();
    }

    // One of the files answers again.
    void release (const juce::File& file)
    {
        {
            const std::lock_guard<std::mutex> lock (state().mutex);
            state().releasedPaths.add (file.getFullPathName());
        }
        state().changed.notify_all();
    }

    // Waits (under the hang guard) until count threads are held in accesses of the files.
    bool waitUntilHeld (int count = 1) const
    {
        return waitUntil ([count] { return state().held.load() >= count; });
    }

    int getNumHeld() const noexcept { return state().held.load(); }
    int getAccessesFromTestThread() const noexcept { return state().fromTestThread.load(); }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        juce::StringArray paths, releasedPaths;
        juce::String mountPoint; // of the share, when given
        bool onItsDisk = false;  // no share: the files lie where they lie
        int opensAnswered = 0, readsAnswered = 0, opens = 0;
        int generation = 0; // one per instance: a thread held by an earlier one is let go for good, and no longer counted
        bool released = false;
        UnansweringFile* current = nullptr;
        std::atomic<int> held { 0 }, fromTestThread { 0 };
    };

    // Shared with the hook, which outlives any one instance: a thread left in an access when the
    // test ends is let go by the destructor, and may return through here afterwards.
    static State& state()
    {
        static auto* const instance = new State();
        return *instance;
    }

    // The share's file system, as the file layer's places go: one of no device.
    static constexpr tarvex::FileAccessWatch::Place sharePlace = 0x5a5a5a5a5a5aull << 16;

    UnansweringFile (const juce::Array<juce::File>& files, int opensAnswered, int readsAnswered, const juce::File& mountedOn = {})
        : testThread (std::this_thread::get_id())
    {
        auto& s = state();
        const std::lock_guard<std::mutex> lock (s.mutex);
        s.paths.clear();
        for (const auto& file : files)
            s.paths.add (file.getFullPathName());
        s.mountPoint = mountedOn == juce::File() ? juce::String() : mountedOn.getFullPathName();
        s.onItsDisk = false;
        s.releasedPaths.clear();
        s.opensAnswered = opensAnswered;
        s.readsAnswered = readsAnswered;
        s.opens = 0;
        s.released = false;
        s.fromTestThread = 0;
        s.held = 0; // threads an earlier instance held may not have returned yet
        s.current = this;
        ++s.generation;
        tarvex::setFileAccessHookForTests (&access);
        tarvex::setFilePlaceHookForTests (&placeOf);
    }

    static tarvex::FileAccessWatch::Place placeOf (const juce::File& file)
    {
        auto& s = state();
        const std::lock_guard<std::mutex> lock (s.mutex);
        const auto path = file.getFullPathName();
        const auto onShare = s.mountPoint.isNotEmpty() ? path == s.mountPoint || path.startsWith (s.mountPoint + "/") : s.paths.contains (path);
        return s.current != nullptr && onShare && ! s.onItsDisk ? sharePlace : tarvex::FileAccessWatch::unknownPlace;
    }

    static void access (const juce::File& file, tarvex::FileAccess kind)
    {
        auto& s = state();
        std::unique_lock<std::mutex> lock (s.mutex);
        const auto path = file.getFullPathName();
        if (s.current == nullptr || s.released || ! s.paths.contains (path) || s.releasedPaths.contains (path))
            return;

        if (std::this_thread::get_id() == s.current->testThread)
        {
            ++s.fromTestThread;
            return;
        }

        if (kind == tarvex::FileAccess::open)
            ++s.opens;
        if (s.opens <= s.opensAnswered || s.readsAnswered-- > 0)
            return;

        ++s.held;
        const int heldBy = s.generation;
        s.changed.wait (lock, [&s, &path, heldBy] { return s.released || s.generation != heldBy || s.releasedPaths.contains (path); });
        if (s.generation == heldBy) // a later instance counts only its own
            --s.held;
    }

    const std::thread::id testThread;
};
} // namespace quorvane::test
