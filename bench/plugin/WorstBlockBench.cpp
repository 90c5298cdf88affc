// The slowest blocks of long real-time runs, and what fell in them. Each mode at 1x and 4x with
// 64- and 512-sample blocks plays from prepare on (20 s of audio each by default, 12 minutes in
// all) on an audio thread of its own while this thread serves as the message thread, as in a
// host: it delivers latency reports and lets go of retired units. Halfway through, a meter
// reader (the editor's visualiser) comes and goes.
//
// Each block is timed by the audio thread's own CPU clock, so time the thread spends waiting for
// the processor (a paused virtual machine, another process) does not count; wall time is kept
// beside it. Counters, as a share of the block's duration, over every block after the first one
// following prepare: "p99.9%", "p99.99%" and "max%" of thread CPU time, and "wallMax%". The label
// names the slowest block: its index since prepare and what fell in it: a take-over of a new
// graph, a release of retired units, a change of meter readers, page faults (first touch of
// memory) and involuntary context switches; "takeOvers", "releases" and "faultBlocks" count the
// blocks in which each fell. Blocks whose CPU time is above half their duration, or whose wall time
// is above their duration, are listed on stderr the same way.
//
//   build/bench/quorvane_bench --benchmark_filter=worstBlock
//   QUORVANE_WORST_BLOCK_SECONDS=60 build/bench/quorvane_bench --benchmark_filter=worstBlock

#include "PluginBenchSupport.h"

#include "processor/ProcessorSharedState.h"

#include "runtime/TarvexCore.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace quorvane::bench;

double secondsPerConfiguration()
{
    if (const auto* text = std::getenv ("QUORVANE_WORST_BLOCK_SECONDS"))
        if (const auto seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return 20.0;
}

struct ThreadClock
{
    std::int64_t cpuNs = 0;
    std::int64_t wallNs = 0;
    long minorFaults = 0, majorFaults = 0, preemptions = 0;

    static ThreadClock now()
    {
        ThreadClock clock;
        timespec cpu {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpu);
        clock.cpuNs = (std::int64_t) cpu.tv_sec * 1000000000 + cpu.tv_nsec;
        clock.wallNs = std::chrono::duration_cast<std::chrono::nanoseconds> (
                           std::chrono::steady_clock::now().time_since_epoch()).count();
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        clock.minorFaults = usage.ru_minflt;
        clock.majorFaults = usage.ru_majflt;
        clock.preemptions = usage.ru_nivcsw;
        return clock;
    }
};

struct BlockRecord
{
    std::int64_t cpuNs = 0, wallNs = 0;
    long faults = 0, preemptions = 0;
    bool takeOver = false, retireRelease = false, meterChange = false;
};

juce::String describe (const BlockRecord& record, int index, double blockNs)
{
    juce::StringArray events;
    if (record.takeOver)
        events.add ("take-over");
    if (record.retireRelease)
        events.add ("retire release");
    if (record.meterChange)
        events.add ("meter readers changed");
    if (record.faults > 0)
        events.add (juce::String (record.faults) + " page faults");
    if (record.preemptions > 0)
        events.add (juce::String (record.preemptions) + " preemptions");
    return "block " + juce::String (index) + ": cpu " + juce::String (100.0 * (double) record.cpuNs / blockNs, 1)
           + " %, wall " + juce::String (100.0 * (double) record.wallNs / blockNs, 1) + " %"
           + (events.isEmpty() ? juce::String() : " (" + events.joinIntoString (", ") + ")");
}

// Plays blocks on an audio thread of its own from the block after prepare on, recording each.
std::vector<BlockRecord> playFromPrepare (quorvane::QuorvaneAudioProcessor& processor, int blockSize, int numBlocks)
{
    std::vector<BlockRecord> records ((size_t) numBlocks);
    std::atomic<int> meterChanges { 0 };
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        const juce::ScopedNoDenormals noDenormals;
        NoiseFeed feed;
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        auto& runtime = *processor.getEngineInstance()->runtime;

        for (auto& record : records)
        {
            feed.fill (buffer);
            const auto takeOversBefore = runtime.getNumTakeOvers();
            const auto releasesBefore = runtime.getBuilder().getNumRetireReleases();
            const auto metersBefore = meterChanges.load();
            const auto before = ThreadClock::now();

            processor.processBlock (buffer, midi);

            const auto after = ThreadClock::now();
            record.cpuNs = after.cpuNs - before.cpuNs;
            record.wallNs = after.wallNs - before.wallNs;
            record.faults = (after.minorFaults - before.minorFaults) + (after.majorFaults - before.majorFaults);
            record.preemptions = after.preemptions - before.preemptions;
            record.takeOver = runtime.getNumTakeOvers() != takeOversBefore;
            record.retireRelease = runtime.getBuilder().getNumRetireReleases() != releasesBefore;
            record.meterChange = meterChanges.load() != metersBefore;
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
        }
        done = true;
    });

    // The message thread; the editor's visualiser reads the meters through the middle third.
    std::unique_ptr<quorvane::ScopedMeterReader> meterReader;
    while (! done)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        const auto progress = records[(size_t) numBlocks / 3].cpuNs != 0;
        const auto late = records[(size_t) numBlocks * 2 / 3].cpuNs != 0;
        if (progress && ! late && ! meterReader)
        {
            meterReader = std::make_unique<quorvane::ScopedMeterReader> (processor.getSharedState());
            ++meterChanges;
        }
        else if (late && meterReader)
        {
            meterReader.reset();
            ++meterChanges;
        }
    }
    audio.join();
    return records;
}

// Arguments: mode index, oversampling exponent, block size.
void worstBlock (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto exponent = (int) state.range (1);
    const auto blockSize = (int) state.range (2);
    const double blockNs = 1.0e9 * blockSize / sampleRate;
    const auto numBlocks = (int) (secondsPerConfiguration() * sampleRate / blockSize);

    for (auto _ : state)
    {
        quorvane::QuorvaneAudioProcessor processor;
        configure (processor, mode, exponent, false);
        prepareRealtime (processor, blockSize);
        const auto records = playFromPrepare (processor, blockSize, numBlocks);

        std::vector<std::int64_t> cpu;
        int slowest = 1;
        std::int64_t worstWall = 0;
        int takeOvers = 0, releases = 0, faultBlocks = 0;
        for (int i = 0; i < numBlocks; ++i)
        {
            const auto& record = records[(size_t) i];
            takeOvers += record.takeOver ? 1 : 0;
            releases += record.retireRelease ? 1 : 0;
            faultBlocks += record.faults > 0 ? 1 : 0;
            if (i == 0)
                continue;

            cpu.push_back (record.cpuNs);
            worstWall = std::max (worstWall, record.wallNs);
            if (record.cpuNs > records[(size_t) slowest].cpuNs)
                slowest = i;
            if ((double) record.cpuNs > 0.5 * blockNs || (double) record.wallNs > blockNs)
                std::cerr << labelOf (mode, exponent) << ", " << blockSize << ": "
                          << describe (record, i, blockNs) << "\n";
        }
        std::sort (cpu.begin(), cpu.end());
        const auto percentile = [&cpu, blockNs] (double p)
        {
            const auto index = std::min (cpu.size() - 1, (size_t) (p * (double) cpu.size()));
            return 100.0 * (double) cpu[index] / blockNs;
        };

        state.SetIterationTime ((double) records[(size_t) slowest].cpuNs * 1.0e-9);
        state.counters["p99.9%"] = percentile (0.999);
        state.counters["p99.99%"] = percentile (0.9999);
        state.counters["max%"] = 100.0 * (double) cpu.back() / blockNs;
        state.counters["wallMax%"] = 100.0 * (double) worstWall / blockNs;
        state.counters["first%"] = 100.0 * (double) records[0].cpuNs / blockNs;
        state.counters["takeOvers"] = takeOvers;
        state.counters["releases"] = releases;
        state.counters["faultBlocks"] = faultBlocks;
        state.SetLabel ((labelOf (mode, exponent) + ", " + juce::String (blockSize) + ": slowest "
                         + describe (records[(size_t) slowest], slowest, blockNs)).toStdString());
    }
}

BENCHMARK (worstBlock)
    ->ArgNames ({ "mode", "exp", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 8, 1), { 0, 2 }, { 64, 512 } })
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
} // namespace
