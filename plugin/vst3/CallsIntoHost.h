#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane
{
// The calls the plug-in makes into a host through one handler of the host's (its restarts), so
// that the host's letting go of that handler comes after them: a host answering a restart reads
// the edit controller back (Ardour reads every parameter's value), and must not find it gone.
//
// A call enters before it calls the host and leaves once the host has returned; once closed, no
// call enters. Closing waits for the calls inside on other threads, as long as the host answers
// them, but no longer than the bound it is given: a host may answer only after it has let go (it
// hands the call to the very thread letting go, or takes a lock that thread holds), and such a
// call is left to return whenever the host answers. A call inside on the closing thread (a host
// letting go from within our call) is not waited for.
//
// What the calls use of the host's (its handler) is let go of once closed and no call is inside:
// by the closing, or by the last call to leave, before it leaves. A host whose letting go was not
// given up on finds nothing of its own still held once that has returned.
class CallsIntoHost
{
public:
    // A call inside the host, from construction to destruction, if it could enter.
    class Inside
    {
    public:
        explicit Inside (CallsIntoHost& calls);
        ~Inside();

        explicit operator bool() const noexcept { return entered != nullptr; }

        Inside (const Inside&) = delete;
        Inside& operator= (const Inside&) = delete;

    private:
        CallsIntoHost* entered = nullptr;
    };

    // letGo: lets go of what the calls use of the host's; called once, after the close.
    explicit CallsIntoHost (std::function<void()> letGo = {});

    // No call enters from now on. Returns once the calls inside on other threads have left, or once
    // the bound has passed; whether they had all left.
    bool close (std::chrono::milliseconds bound);

    CallsIntoHost (const CallsIntoHost&) = delete;
    CallsIntoHost& operator= (const CallsIntoHost&) = delete;

private:
    bool anyInsideBesides (std::thread::id thread) const; // with mutex

    // With mutex held by the lock, which it lets go of meanwhile: lets go of what the calls use,
    // unless that has been done.
    void letGoOnce (std::unique_lock<std::mutex>& lock);

    const std::function<void()> letGo;
    std::mutex mutex; // everything below
    std::condition_variable left;
    bool closed = false;
    bool letGone = false;
    std::vector<std::thread::id> inside; // one entry per call, on the thread making it
};
} // namespace quorvane
