/*
 * Keeps the loader's worker threads, reusing an idle one before starting another, and reads their
 * timed file accesses. survey sorts the busy workers by how long their current access has lasted,
 * and msUntilThreshold says when the next of them crosses a limit. stop ends them all within one
 * time budget.
 */
#include "SampleWorkerPool.h"

#include <algorithm>

namespace tarvex::SampleFileManager
{
bool SampleWorkerPool::Survey::contains (const FileSystemPlaces& places, FileAccessWatch::Place place) noexcept
{
    return place != FileAccessWatch::unknownPlace && std::find (places.begin(), places.end(), place) != places.end();
}

SampleWorkerPool::Survey SampleWorkerPool::survey() const
{
    const auto add = [] (FileSystemPlaces& places, FileAccessWatch::Place place)
    {
        // Each place is listed once; a worker at an unknown place still counts in inHand or
        // undecided.
        if (place != FileAccessWatch::unknownPlace && ! Survey::contains (places, place))
            places.push_back (place);
    };

    Survey found;
    for (const auto& worker : workers)
    {
        if (worker->isIdle())
            continue;
        const auto access = worker->getAccess();
        if (access.ms < SampleEntry::unansweredMs)
            ++found.undecided;
        else
            add (found.unanswered, access.place);
        if (access.ms < handOverMs)
            ++found.inHand;
        else
            add (found.stalled, access.place);
    }
    return found;
}

bool SampleWorkerPool::give (SampleFileWork& work)
{
    auto idle = std::find_if (workers.begin(), workers.end(), [] (const auto& w) { return w->isIdle(); });
    if (idle != workers.end())
    {
        (*idle)->give (std::move (work));
        return true;
    }

    try
    {
        // Reserved before the thread starts, so the push_back after it cannot throw and leave a
        // started worker unowned; the work moves only once the thread runs, so every false return
        // leaves it intact.
        workers.reserve (workers.size() + 1);
        auto worker = std::make_unique<SampleFileWorker>();
        if (! worker->startThread())
            return false;
        worker->give (std::move (work));
        workers.push_back (std::move (worker));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void SampleWorkerPool::endIdleWorkersButOne()
{
    bool keptOne = false;
    for (auto it = workers.begin(); it != workers.end();)
    {
        // exchange keeps the first idle worker met and erases each later one: for idle, busy,
        // idle, only the third goes.
        if (! (*it)->isIdle() || ! std::exchange (keptOne, true))
            ++it;
        else
            it = workers.erase (it); // ends at once: it only waits for work
    }
}

int SampleWorkerPool::msUntilThreshold() const
{
    int due = -1;
    for (const auto& worker : workers)
    {
        if (worker->isIdle())
            continue;
        const auto waited = worker->getMsInAccess();
        // Time left to the hand-over, or once past it to the unanswered time; a worker past both
        // yields 0 and is skipped, so the smallest positive time wins.
        const auto until = waited < handOverMs ? handOverMs - waited : waited < SampleEntry::unansweredMs ? SampleEntry::unansweredMs - waited : 0u;
        if (until > 0 && (due < 0 || (int) until < due))
            due = (int) until;
    }
    return due;
}

void SampleWorkerPool::stop()
{
    for (auto& worker : workers)
        worker->signalThreadShouldExit();

    // A worker at work notices the request within a chunk; one whose access does not return, or
    // that has not ended in good time whatever it does, is not waited for.
    const auto began = juce::Time::getMillisecondCounter();
    for (auto& worker : workers)
    {
        for (;;)
        {
            const auto waited = worker->getMsInAccess();
            const auto stopping = juce::Time::getMillisecondCounter() - began;
            // began is taken once, so stopWaitMs bounds the whole stop rather than each worker's
            // wait.
            if (waited >= leaveBehindMs || stopping >= stopWaitMs)
            {
                // If leaveBehind refuses, the worker stays owned and the clear below destroys it.
                if (worker->leaveBehind())
                    keepForGood (worker.release()); // it may still return into itself
                break;
            }
            // A timeout loops back to check both limits again.
            if (worker->waitForThreadToEnd ((int) std::min (leaveBehindMs - waited, stopWaitMs - stopping)))
                break;
        }
    }

    workers.clear();
}
} // namespace tarvex::SampleFileManager
