#include "CallsIntoHost.h"

#include <algorithm>
#include <new>

namespace quorvane
{
CallsIntoHost::CallsIntoHost()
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
        const std::lock_guard<std::mutex> lock (entered->mutex);
        auto& inside = entered->inside;
        inside.erase (std::find (inside.begin(), inside.end(), std::this_thread::get_id()));
    }
    entered->left.notify_all();
}

bool CallsIntoHost::close (std::chrono::milliseconds bound)
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock (mutex);
    closed = true;
    return left.wait_for (lock, bound, [&] { return ! anyInsideBesides (self); });
}

bool CallsIntoHost::anyInsideBesides (std::thread::id thread) const
{
    return std::any_of (inside.begin(), inside.end(), [thread] (std::thread::id t) { return t != thread; });
}
} // namespace quorvane
