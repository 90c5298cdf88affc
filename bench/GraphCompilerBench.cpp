#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DeviceFactory.h"
#include "catalogue/ModSourceFactory.h"
#include "datamodel/DataModelIds.h"
#include "datamodel/DataModelModTargetBase.h"
#include "runtime/GraphCompiler.h"
#include "runtime/RuntimeBusUnits.h"
#include "runtime/RuntimeState.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tarvex;

// A full 6 x 10 grid of Gain Lin devices, each linked to the one below and modulated by every
// device of the row above, so that every unit has six predecessors and the paths into the bottom
// row number 6^9: the latency marking must walk each unit once. Each iteration registers the
// units and compiles the graph, as a build does, with automatic latency compensation.
void compileGraphFullGrid (benchmark::State& state)
{
    constexpr int rows = GraphCompiler::numRows, columns = GraphCompiler::numColumns;

    RuntimeBusUnits buses;
    RuntimeState working (4), staged (4);
    buses.assignTo (working);
    working.engineRate = 48000.0;
    working.latencyCompensationMode = 2;

    const auto voiceEnvelope = createModSource (100, emptyTree());
    working.modulationSources.emplace_back (voiceEnvelope.get());
    working.voiceEnvelopeSource = voiceEnvelope.get();

    std::vector<DataModelDeviceBase*> grid;

    for (int row = 0; row < rows; ++row)
    {
        for (int col = 0; col < columns; ++col)
        {
            const auto device = createDevice (1500, emptyTree());
            device->getRow().committedValue = row;
            device->getCol().committedValue = col;
            device->getWidth().committedValue = 1;
            device->getHeight().committedValue = 1;
            working.devices.emplace_back (device.get());
            grid.push_back (device.get());
        }
    }

    for (int row = 1; row < rows; ++row)
    {
        for (int col = 0; col < columns; ++col)
        {
            auto& target = *grid[(size_t) (row * columns + col)]->getModTargets().front();

            for (int source = 0; source < columns; ++source)
            {
                auto* assignment = new DataModelModAssignment (emptyTree());
                assignment->getSourceUuid().committedValue = grid[(size_t) ((row - 1) * columns + source)]->getUuidValue().committedValue;
                assignment->getTargetUuid().committedValue = target.getUuidValue().committedValue;
                working.modulationAssignments.emplace_back (assignment);
            }
        }
    }

    BuildRecord record;
    GraphCompiler compiler (working, staged, record);

    for (auto _ : state)
    {
        record.registerUnits (working, staged);
        benchmark::DoNotOptimize (compiler.compileGraph());
    }

    state.counters["edges"] = (double) record.edges.size();
}
} // namespace

BENCHMARK (compileGraphFullGrid)->Unit (benchmark::kMicrosecond);
