#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane
{
// The calls the plug-in makes into a host through one object of the host's (its handler: restarts,
// dirty marks, edits), so that the host's taking that object back comes after them: a host
// answering a restart reads the edit controller back (Ardour reads every parameter's value), and
// may free its handler as soon as it has taken it back (Ardour does, counting no references).
//
// Each call enters on its own, right before it calls the host, and leaves once the host has
// returned; once closed, no call enters. Closing waits for the calls inside on other threads, as
// long as the host answers them, but no longer than the bound it is given: a host may answer only
// after it has taken the object back (it hands the call to the very thread doing that, or takes a
// lock that thread holds), and such a call is left to return whenever the host answers, the
// module kept loaded for it. A call inside on the closing thread (a host taking its object back
// from within our call) is not waited for.
//
// What the calls hold of the host's goes back within the closing, on the host's thread, whether or
// not a call is still inside: from then on nothing of ours touches it, and keeping a late call's
// object alive is the host's job.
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

    // giveBack: gives back what the calls hold of the host's; called once, by the closing.
    explicit CallsIntoHost (std::function<void()> giveBack = {});

    // No call enters from now on. Returns once the calls inside on other threads have left, or once
    // the bound has passed, having given back what the calls hold; whether they had all left.
    bool close (std::chrono::milliseconds bound);

    CallsIntoHost (const CallsIntoHost&) = delete;
    CallsIntoHost& operator= (const CallsIntoHost&) = delete;

private:
    bool anyInsideBesides (std::thread::id thread) const; // with mutex

    const std::function<void()> giveBack;
    std::mutex mutex; // everything below
    std::condition_variable left;
    bool closed = false;
    std::vector<std::thread::id> inside; // one entry per call, on the thread making it
};
} // namespace quorvane
