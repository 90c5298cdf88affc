#include "SampleFileWorker.h"

#include "LeftBehindWork.h"
#include "runtime/OfflineWait.h"

namespace tarvex::SampleFileManager
{
SampleFileWorker::SampleFileWorker() : JoinableThread ("Tarvex Sample File Worker")
{
    formats.registerBasicFormats();
}

void SampleFileWorker::give (SampleFileWork newWork)
{
    jassert (isIdle());
    watched = newWork.entry->getAccessWatch();
    work = std::move (newWork);
    busy.store (true, std::memory_order_release);
    notify();
}

FileAccessWatch::AccessUnderWay SampleFileWorker::getAccess() const noexcept
{
    return busy.load (std::memory_order_acquire) && watched != nullptr ? watched->getAccessUnderWay() : FileAccessWatch::AccessUnderWay {};
}

void SampleFileWorker::run()
{
    while (! threadShouldExit())
    {
        if (busy.load (std::memory_order_acquire))
        {
            // The entry goes with the work, before the loader hears of it: nothing here keeps
            // its audio alive once the work is done.
            {
                const auto done = std::move (work);
                done.run (formats, [this] { return threadShouldExit(); });
                done.entry->setInWork (false);
                LeftBehindWork::release (done.entry.get()); // should it have been left behind in the work
            }
            busy.store (false, std::memory_order_release);
            OfflineWait::notify();
        }

        wait (-1);
    }
}
} // namespace tarvex::SampleFileManager
