#include "SampleLoaderThread.h"

#include "runtime/OfflineWait.h"
#include "SampleDataCache.h"

namespace tarvex::SampleFileManager
{
void SampleLoaderThread::run()
{
    for (;;)
    {
        // Read before the exit request is looked at and before the pass, so that neither a stop
        // nor a change that comes meanwhile is ever slept through.
        const auto seen = OfflineWait::generation();
        if (threadShouldExit())
            break;
        {
            const std::lock_guard<std::mutex> passing (passLock);
            if (! isHeld())
                cache.runLoaderPass ([this] { return threadShouldExit(); });
        }
        const int due = isHeld() ? -1 : cache.msUntilTimedPass();
        idle.store (due < 0);
        OfflineWait::waitForNotification (seen, due);
        idle.store (false);
    }
}

void SampleLoaderThread::hold (bool shouldHold)
{
    held.store (shouldHold);
    if (shouldHold)
    {
        const std::lock_guard<std::mutex> passEnded (passLock);
    }
    OfflineWait::notify();
}
} // namespace tarvex::SampleFileManager
