#pragma once

#include <functional>
#include <vector>

namespace quorvane
{
// The thread on which the VST3 module makes its own calls into the host (its restarts) when the
// host has lent it no UI thread of its own (no run loop attached). The framework's message thread
// then never sits inside the host, so that whatever a host calls to take the plug-in down (which
// may wait for that thread, as the framework's locks and its shutdown do) cannot wait on the host.
//
// Nothing waits for this thread either, but for a host taking back the handler a call is for,
// which waits for that call briefly (HostHandler). A host may answer a call only once it has taken
// the plug-in down: it hands restarts to the UI thread that is removing the plug-in, or takes a
// lock in them that it holds across the removal. Such a call is left to return whenever the host
// answers it; should it still be out when the module is left, the thread is left behind and the
// module stays loaded for the rest of the process, so that it returns into code that is there.
//
// One thread for the whole module, started with the first call posted. Calls are made in the
// order they were posted. Each belongs to a caller (an edit controller), which drops those of its
// calls not yet begun when the host takes its handler back or releases it.
class HostCallThread
{
public:
    using Call = std::function<void()>;

    // Queues the call, which then holds whatever it uses of the host's. False when no thread
    // could be had: the call is left as it was, for the caller to make itself.
    static bool post (const void* caller, Call&& call);

    // Takes the caller's calls not yet begun off the queue, for the caller to let go of outside
    // its own locks (they hold the host's objects). One already begun is not waited for.
    static std::vector<Call> takePending (const void* caller);

    // At the module's exit: joins the thread when it is idle; leaves it behind, with the module
    // kept loaded, when it is inside a call. A call posted later starts a new thread.
    static void end();

    HostCallThread() = delete;
};
} // namespace quorvane
