#pragma once

#include "BuildRecord.h"

#include <array>

namespace tarvex
{
class DataModelDeviceBase;
class DataModelModTargetBase;
class DataModelUnitBase;
class RuntimeState;

// The graph stage of a build. From the registered units it makes the signal graph: audio edges
// between devices that touch on the 6 x 10 grid, audio edges to and from the runtime's buses by
// each port's connection code, and modulation edges from the document's assignments. It then
// measures the latency along the graph, applies the latency-compensation mode and, in automatic
// mode, delays every edge so that all inputs of a unit line up.
class GraphCompiler
{
public:
    static constexpr int numRows = 10;
    static constexpr int numColumns = 6;

    // A device writes its input groups into the cells of its top row and its output groups into
    // the cells of its bottom row.
    struct GridCell
    {
        DataModelDeviceBase* device = nullptr;
        int inputGroup = -1;
        int outputGroup = -1;
    };

    GraphCompiler (RuntimeState& workingState, RuntimeState& stagedState, BuildRecord& record);

    // Places, links and connects every registered unit, then marks latencies and compensates them.
    // Fails for a device outside the grid and for an assignment whose target cannot be found.
    bool compileGraph();

    //==============================================================================
    // The steps of compileGraph, in order.
    bool placeDevices();
    void linkGridNeighbours();
    bool addModulationEdges();
    bool addBusEdges();
    void compensateLatency();

    void addAudioEdge (DataModelUnitBase& source, int sourcePort, DataModelUnitBase& target, int targetPort);
    bool addModulationEdge (DataModelUnitBase* source, DataModelUnitBase* secondSource, DataModelModTargetBase* target,
                            const CommittedValue<float>* amount);

    const GridCell& getCell (int row, int column) const noexcept { return grid[(size_t) row][(size_t) column]; }

private:
    void linkNeighbours (DataModelDeviceBase& upper, int outputGroup, DataModelDeviceBase& lower, int inputGroup);
    void assignDelayGroups();
    void insertDelays();

    RuntimeState& working;
    RuntimeState& staged;
    BuildRecord& record;
    std::array<std::array<GridCell, numColumns>, numRows> grid {};
};
} // namespace tarvex
