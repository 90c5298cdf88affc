#include "CallsIntoHost.h"

#include <algorithm>
#include <new>
#include <utility>

namespace quorvane
{
CallsIntoHost::CallsIntoHost (std::function<void()> letGoToUse) : letGo (std::move (letGoToUse))
{
    inside.reserve (4); // more calls at once than a host ever has: entering allocates nothing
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
        // Not counted, so not made: a call the host's letting go could not be ordered after.
    }
}

CallsIntoHost::Inside::~Inside()
{
    if (entered == nullptr)
        return;

    {
        std::unique_lock<std::mutex> lock (entered->mutex);
        auto& inside = entered->inside;

        // The last call out of a closed handler lets go of it while still counted in, so that a
        // closing that waits for it returns only after that.
        if (entered->closed && inside.size() == 1)
            entered->letGoOnce (lock);

        inside.erase (std::find (inside.begin(), inside.end(), std::this_thread::get_id()));
    }
    entered->left.notify_all();
}

bool CallsIntoHost::close (std::chrono::milliseconds bound)
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock (mutex);
    closed = true;
    const auto allLeft = left.wait_for (lock, bound, [&] { return ! anyInsideBesides (self); });
    if (inside.empty())
        letGoOnce (lock);
    return allLeft;
}

void CallsIntoHost::letGoOnce (std::unique_lock<std::mutex>& lock)
{
    if (std::exchange (letGone, true) || ! letGo)
        return;

    // Outside the lock: what goes is the host's, whose release may call anything.
    lock.unlock();
    letGo();
    lock.lock();
}

bool CallsIntoHost::anyInsideBesides (std::thread::id thread) const
{
    return std::any_of (inside.begin(), inside.end(), [thread] (std::thread::id t) { return t != thread; });
}
} // namespace quorvane
