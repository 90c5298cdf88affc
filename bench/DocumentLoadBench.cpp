#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"
#include "support/GainDocument.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <malloc.h>
#include <memory>

namespace
{
namespace TC = tarvexlib::TarvexCore;

// A document of n modulation assignments, each from Macro 1 to one "Gain Lin" gain between the
// main input and output, as a long document stores them: a tag of its own per element.
juce::MemoryBlock documentWithAssignments (int n)
{
    juce::MemoryOutputStream text;
    text << R"(<Tarvex VERSION="58"><tarvex type="tarvexpreset" value="1">)" << quorvane::bench::gainDevices
         << R"(
  <modassignments type="container" value="0" containedtype="modassignment">
)";

    for (int i = 0; i < n; ++i)
        text << "    <a" << i << R"( type="modassignment" value="1"><sourceuuid type="uuid" value="47a9622b5dba4cdb9879c5a1bbbee4cf"/>)"
             << R"(<targetuuid type="uuid" value="8c1b31f6e99c5362b6b9edb6817f5d64"/><amount type="float" value="0.0001"/></a)" << i << ">\n";

    text << "  </modassignments></tarvex></Tarvex>";
    return quorvane::bench::binaryDocument (text.getData(), text.getDataSize());
}

// Each run starts as a new process would: without the element names of the runs before it in the
// framework's string pool, where a later run's names would have to be placed among them.
void forgetElementNames()
{
    juce::StringPool::getGlobalPool().garbageCollect();
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Loading a document of n assignments into a new engine. Argument: n. The "bytes/assignment"
// counter is the heap the loaded document holds per assignment, which stays flat as n grows.
void documentLoad (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    const auto blob = documentWithAssignments (n);
    double bytesPerAssignment = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        TC::InstanceHolder holder = std::make_unique<TC::TarvexInstance>();
        const auto before = heapInUse();
        state.ResumeTiming();

        if (! TC::loadDocument (holder, blob.getData(), blob.getSize()))
            state.SkipWithError ("the document was refused");

        state.PauseTiming();
        bytesPerAssignment = (double) (heapInUse() - before) / n;
        holder.reset();
        forgetElementNames();
        state.ResumeTiming();
    }

    state.SetComplexityN (n);
    state.counters["bytes/assignment"] = bytesPerAssignment;
}

// The same, then the engine prepared offline and the first block processed, which waits for the
// first build of the graph: the whole way from a stored document to its first sound. At large n
// the block itself comes to dominate: each assignment is a route that every sample runs, reading
// its amount from its own assignment, which no cache holds once there are this many.
void documentLoadAndFirstBlock (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    const auto blob = documentWithAssignments (n);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        state.PauseTiming();
        TC::InstanceHolder holder = std::make_unique<TC::TarvexInstance>();
        state.ResumeTiming();

        TC::loadDocument (holder, blob.getData(), blob.getSize());
        TC::prepare (holder, 48000.0, 512, 2, 0, true);
        buffer.clear();
        TC::process (holder, buffer, midi);

        state.PauseTiming();
        holder.reset();
        forgetElementNames();
        state.ResumeTiming();
    }

    state.SetComplexityN (n);
}

BENCHMARK (documentLoad)->RangeMultiplier (4)->Range (2048, 131072)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (documentLoadAndFirstBlock)->RangeMultiplier (4)->Range (2048, 131072)->Unit (benchmark::kMillisecond)->Complexity();
} // namespace
