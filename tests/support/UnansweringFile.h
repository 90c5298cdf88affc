#pragma once

#include "MessagePump.h"

#include "runtime/RegularFileInputStream.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvane::test
{
// Stands in for a file on a network share whose server has stopped answering, where FUSE cannot
// be had: while this lives, an engine thread that opens or reads the file (through
// tarvex::openRegularFile) does not return until release(), as a read from such a share does not.
// The file may answer for a while first: opensAnswered openings go through with all their reads,
// and after them readsAnswered more accesses (the next opening among them), so that a test can
// hold a file up after its header was examined, in the middle of its decoding. An access from the thread that made
// this (the test's, standing for a host's thread) is never held but counted: no such thread may
// touch the file. One at a time.
class UnansweringFile
{
public:
    explicit UnansweringFile (const juce::File& file, int opensAnswered = 0, int readsAnswered = 0)
        : testThread (std::this_thread::get_id())
    {
        auto& s = state();
        const std::lock_guard<std::mutex> lock (s.mutex);
        s.path = file.getFullPathName();
        s.opensAnswered = opensAnswered;
        s.readsAnswered = readsAnswered;
        s.opens = 0;
        s.released = false;
        s.fromTestThread = 0;
        s.current = this;
        tarvex::setFileAccessHookForTests (&access);
    }

    ~UnansweringFile()
    {
        release();
        tarvex::setFileAccessHookForTests (nullptr);
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().current = nullptr;
    }

    UnansweringFile (const UnansweringFile&) = delete;
    UnansweringFile& operator= (const UnansweringFile&) = delete;

    // The file answers again: every held access returns, and later ones go through.
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (state().mutex);
            state().released = true;
        }
        state().changed.notify_all();
    }

    // Waits (under the hang guard) until a thread is held in an access of the file.
    bool waitUntilHeld() const
    {
        return waitUntil ([] { return state().held.load() > 0; });
    }

    int getNumHeld() const noexcept { return state().held.load(); }
    int getAccessesFromTestThread() const noexcept { return state().fromTestThread.load(); }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        juce::String path;
        int opensAnswered = 0, readsAnswered = 0, opens = 0;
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

    static void access (const juce::File& file, tarvex::FileAccess kind)
    {
        auto& s = state();
        std::unique_lock<std::mutex> lock (s.mutex);
        if (s.current == nullptr || s.released || file.getFullPathName() != s.path)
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
        s.changed.wait (lock, [&s] { return s.released; });
        --s.held;
    }

    const std::thread::id testThread;
};
} // namespace quorvane::test
