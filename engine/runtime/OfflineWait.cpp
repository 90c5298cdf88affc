#include "OfflineWait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarvex
{
namespace
{
    // One notification for every wait of the process: waits are rare and short-lived, so a
    // wake-up that answers another wait costs only a look.
    struct Notification
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::uint64_t generation = 0;
    };

    // Never destroyed: a thread may still stop, and notify, while static objects are going.
    Notification& notification()
    {
        static auto* const instance = new Notification();
        return *instance;
    }
} // namespace

void OfflineWait::notify()
{
    auto& n = notification();
    {
        const std::lock_guard<std::mutex> lock (n.mutex);
        ++n.generation;
    }
    n.changed.notify_all();
}

std::uint64_t OfflineWait::generation()
{
    auto& n = notification();
    const std::lock_guard<std::mutex> lock (n.mutex);
    return n.generation;
}

void OfflineWait::waitForNotification (std::uint64_t seen, int timeoutMs)
{
    auto& n = notification();
    std::unique_lock<std::mutex> lock (n.mutex);
    const auto notified = [&n, seen] { return n.generation != seen; };
    if (timeoutMs < 0)
        n.changed.wait (lock, notified);
    else
        n.changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), notified);
}
} // namespace tarvex
