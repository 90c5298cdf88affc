#pragma once

#include "runtime/JoinableThread.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace tarvex::SampleFileManager
{
class SampleDataCache;

// The schedule of the sample cache's passes: one whenever something changes that the cache acts on
// (a file asked for, a worker done, a player's ask, a request going, as OfflineWait is notified),
// and one when a pass is due by time alone (SampleDataCache::msUntilTimedPass); otherwise it
// sleeps, however many workers sit in reads that have not returned. A pass never touches a file:
// it hands the file work to workers.
class SampleLoaderThread final : public JoinableThread
{
public:
    explicit SampleLoaderThread (SampleDataCache& owner) : JoinableThread ("Tarvex Sample Loader Thread"), cache (owner) {}
    ~SampleLoaderThread() override { stopThread(); }

    // For tests: while held, the thread makes no passes. Holding returns once a pass under way has
    // ended.
    void hold (bool shouldHold);
    bool isHeld() const noexcept { return held.load(); }

    // For tests: whether the thread sleeps until something changes, with no pass due by time alone.
    bool isIdle() const noexcept { return idle.load(); }

private:
    void run() override;

    SampleDataCache& cache;
    std::atomic<bool> held { false }, idle { false };
    std::mutex passLock; // across each pass
};
} // namespace tarvex::SampleFileManager
