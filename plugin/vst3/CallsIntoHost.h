#pragma once

#include <chrono>
#include <condition_variable>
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

    CallsIntoHost();

    // No call enters from now on. Returns once the calls inside on other threads have left, or once
    // the bound has passed; whether they had all left.
    bool close (std::chrono::milliseconds bound);

    CallsIntoHost (const CallsIntoHost&) = delete;
    CallsIntoHost& operator= (const CallsIntoHost&) = delete;

private:
    bool anyInsideBesides (std::thread::id thread) const; // with mutex

    std::mutex mutex; // everything below
    std::condition_variable left;
    bool closed = false;
    std::vector<std::thread::id> inside; // one entry per call, on the thread making it
};
} // namespace quorvane
