#include "CallsIntoHost.h"

#include "runtime/JoinableThread.h"

#include <algorithm>
#include <new>
#include <utility>

namespace quorvane
{
CallsIntoHost::CallsIntoHost (std::function<void()> giveBackToUse) : giveBack (std::move (giveBackToUse))
{
    inside.reserve (8); // more calls at once than a host ever has: entering allocates nothing
}

CallsIntoHost::Inside::Inside (CallsIntoHost& calls)
{
    const std::lock_guard<std::mutex> lock (calls.mutex);
    if (calls.closed)
        return;

    try
    {
        calls.inside.push_back (std::this_thread::get_id());
        entered = &calls;
    }
    catch (const std::bad_alloc&)
    {
        // Not counted, so not made: a call the host's taking back could not be ordered after.
    }
}

CallsIntoHost::Inside::~Inside()
{
    if (entered == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> lock (entered->mutex);
        auto& inside = entered->inside;
        inside.erase (std::find (inside.begin(), inside.end(), std::this_thread::get_id()));
    }
    entered->left.notify_all();
}

bool CallsIntoHost::close (std::chrono::milliseconds bound)
{
    const auto self = std::this_thread::get_id();
    bool allLeft = false;
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (std::exchange (closed, true))
            return ! anyInsideBesides (self);
        allLeft = left.wait_for (lock, bound, [&] { return ! anyInsideBesides (self); });
    }

    // A call still inside returns into this module whenever the host answers, perhaps after the
    // host has unloaded it without a word (dlclose without ModuleExit).
    if (! allLeft)
        tarvex::keepModuleLoaded();

    // Outside the lock: the host's release may call anything.
    if (giveBack)
        giveBack();
    return allLeft;
}

bool CallsIntoHost::anyInsideBesides (std::thread::id thread) const
{
    return std::any_of (inside.begin(), inside.end(), [thread] (std::thread::id t) { return t != thread; });
}
} // namespace quorvane
