#pragma once

#include "SampleFileWorker.h"

#include <memory>
#include <vector>

namespace tarvex::SampleFileManager
{
// The sample loader's workers (SampleFileWorker), and what their file accesses say of the file
// systems they touch. Every call a worker makes on a file's way is timed (FileAccessWatch), so a
// worker that waits on a share that has gone is seen waiting, whatever the call. The loader thread
// keeps the pool, and at its end the thread that stops it.
class SampleWorkerPool
{
public:
    // A worker whose file access has lasted this long no longer holds up the queue, and the file
    // system it touches is stalled.
    static constexpr juce::uint32 handOverMs = SampleEntry::handOverMs;

    // Workers at most that have the queue in hand: files that answer are decoded this many at a
    // time.
    static constexpr int maxWorkersInHand = 8;

    // Workers at most whose file has not been judged unanswered (see SampleDataCache).
    static constexpr int maxWorkers = 256;

    // At shutdown, a worker whose file access has lasted this long is left behind in it, and so is
    // any worker that has not ended stopWaitMs after it was asked to, whatever it does.
    static constexpr juce::uint32 leaveBehindMs = 1000;
    static constexpr juce::uint32 stopWaitMs = 5000;

    SampleWorkerPool() = default;
    ~SampleWorkerPool() { stop(); }
    SampleWorkerPool (const SampleWorkerPool&) = delete;
    SampleWorkerPool& operator= (const SampleWorkerPool&) = delete;

    // What the busy workers' accesses say now.
    struct Survey
    {
        int inHand = 0;              // in an access shorter than handOverMs, or between accesses
        int undecided = 0;           // in no access judged unanswered (SampleEntry::unansweredMs)
        FileSystemPlaces stalled;    // where a worker sits in an access that has lasted handOverMs
        FileSystemPlaces unanswered; // where one sits in an access judged unanswered

        static bool contains (const FileSystemPlaces& places, FileAccessWatch::Place place) noexcept;
    };
    Survey survey() const;

    // Hands the work to an idle worker, or to a new one; false, with the work left as it was, when
    // no thread (or no memory for one) can be had.
    bool give (SampleFileWork& work);

    void endIdleWorkersButOne();

    // How long until a busy worker's access reaches handOverMs or the unanswered time (-1: none
    // will); one between accesses may enter one at any moment, and is looked at a hand-over later.
    int msUntilThreshold() const;

    // Asks every worker to end and waits for each, but leaves behind (for good, with nothing but
    // its own work) one in a file access that has lasted leaveBehindMs, and any that has not ended
    // stopWaitMs after this began. Idempotent.
    void stop();

private:
    std::vector<std::unique_ptr<SampleFileWorker>> workers;
};
} // namespace tarvex::SampleFileManager
