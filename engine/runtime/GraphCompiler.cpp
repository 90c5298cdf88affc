/*
 * Turns a collected, registered set of units into the graph a runtime plays, and measures its
 * latency. compileGraph places each device on a row-by-column grid, links vertically adjacent
 * devices whose ports face the shared edge, adds modulation edges from the assignments and audio
 * edges to and from the fixed buses, then marks latencies and compensates them. Edges live once in
 * the record's edges vector; each unit's build record keeps indices into it for incoming and
 * outgoing edges, plus a predecessor list without repeats. A failed stage returns false with the
 * units' build fields partly written.
 */
#include "GraphCompiler.h"

#include "LatencyMarker.h"

#include "RuntimeState.h"
#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelModTargetBase.h"
#include "datamodel/PortConnection.h"

#include <algorithm>

namespace tarvex
{
namespace
{
    constexpr int numPorts = 8;

    void addOnce (std::vector<DataModelUnitBase*>& list, DataModelUnitBase* unit)
    {
        // A linear search keeps a predecessor listed once however many edges join the pair; the
        // edges themselves are not deduplicated.
        if (std::find (list.begin(), list.end(), unit) == list.end())
            list.push_back (unit);
    }

    bool isMixBus (int code) noexcept
    {
        return code >= PortConnection::firstMixBus && code <= PortConnection::lastMixBus;
    }

    // What a unit's input latency is compared with: the latency a source's signal carries.
    double outputLatencyOf (const DataModelUnitBase& unit) noexcept
    {
        return unit.buildRecord.maxInputLatency + unit.buildRecord.latency;
    }
} // namespace

GraphCompiler::GraphCompiler (RuntimeState& workingState, RuntimeState& stagedState, BuildRecord& buildRecord)
    : working (workingState), staged (stagedState), record (buildRecord)
{
}

bool GraphCompiler::compileGraph()
{
    // Placement must come before linking, which reads the cells it fills; compensation reads each
    // unit's maxInputLatency and runs only after markAll has gone over every unit with all edges
    // in place.
    if (! placeDevices())
        return false;

    linkGridNeighbours();

    if (! addModulationEdges() || ! addBusEdges())
        return false;

    LatencyMarker().markAll (record.allUnits);

    compensateLatency();
    return true;
}

//==============================================================================
bool GraphCompiler::placeDevices()
{
    // Every cell is reset so that only devices placed in this pass occupy the grid.
    for (auto& row : grid)
        row.fill ({});

    for (const auto& unit : working.devices)
    {
        auto* device = dynamic_cast<DataModelDeviceBase*> (unit.get());

        // A non-device unit in the devices list fails the whole compile.
        if (device == nullptr)
            return false;

        const int inputs = device->typeInfo.numInputs;
        const int outputs = device->typeInfo.numOutputs;
        device->buildRecord.numInputPorts = inputs;
        device->buildRecord.numOutputPorts = outputs;

        const int col = device->getCol().committedValue;
        const int row = device->getRow().committedValue;
        const int width = device->getWidth().committedValue;
        const int height = device->getHeight().committedValue;

        if (col < 0 || col >= numColumns || row < 0 || row >= numRows
            || width < 1 || width > numColumns - col || height < 1 || height > numRows - row)
            return false;

        // Ports share the device's width in equal groups of columns; a device narrower than its
        // port count has no grid ports on that side.
        const int inputColumns = inputs > 0 ? width / inputs : 0;
        // Width 4 with 2 inputs gives groups 0, 0, 1, 1 across the top; width 1 with 2 inputs
        // gives 0 columns and every cell -1.
        const int outputColumns = outputs > 0 ? width / outputs : 0;

        for (int i = 0; i < width; ++i)
        {
            auto& top = grid[(size_t) row][(size_t) (col + i)];
            top.device = device;
            top.inputGroup = inputColumns > 0 ? i / inputColumns : -1;

            // For a device one row high the bottom cells are the top cells, so the same cell
            // carries both groups.
            auto& bottom = grid[(size_t) (row + height - 1)][(size_t) (col + i)];
            bottom.device = device;
            bottom.outputGroup = outputColumns > 0 ? i / outputColumns : -1;
        }
    }

    return true;
}

void GraphCompiler::linkGridNeighbours()
{
    struct Link
    {
        DataModelDeviceBase* upper = nullptr;
        int outputGroup = -1;
        DataModelDeviceBase* lower = nullptr;
        int inputGroup = -1;

        bool operator== (const Link&) const = default;
    };

    for (int r = 0; r + 1 < numRows; ++r)
    {
        Link left; // what the cell to the left would link; a device spanning columns links once

        for (int c = 0; c < numColumns; ++c)
        {
            const auto& upper = getCell (r, c);
            const auto& lower = getCell (r + 1, c);

            if (upper.device == nullptr || upper.outputGroup < 0 || lower.device == nullptr
                || lower.device == upper.device || lower.inputGroup < 0)
            {
                // A gap resets the run, so the same pair resuming after it is linked again.
                left = {};
                continue;
            }

            const Link link { upper.device, upper.outputGroup, lower.device, lower.inputGroup };

            // Width 4 above with one output group, over width 4 below with input groups 0, 0, 1,
            // 1, links twice: at column 0 and again at column 2, where the input group changes.
            if (link != left)
                linkNeighbours (*link.upper, link.outputGroup, *link.lower, link.inputGroup);

            left = link;
        }
    }
}

void GraphCompiler::linkNeighbours (DataModelDeviceBase& upper, int outputGroup, DataModelDeviceBase& lower, int inputGroup)
{
    addOnce (lower.buildRecord.predecessors, &upper);

    // Every output port set to this grid group is wired to every input port set to the facing
    // group, so two ports on each side give four edges.
    for (int a = 0; a < numPorts; ++a)
        if (upper.getOutputConnection (a) == PortConnection::gridPort (outputGroup))
            for (int b = 0; b < numPorts; ++b)
                if (lower.getInputConnection (b) == PortConnection::gridPort (inputGroup))
                    addAudioEdge (upper, a, lower, b);
}

//==============================================================================
bool GraphCompiler::addModulationEdges()
{
    // A null id means no unit; for a second source it leaves the edge with one source.
    const auto unitOf = [this] (const juce::Uuid& uuid) { return uuid.isNull() ? nullptr : record.findUnit (uuid); };

    for (const auto& assignment : working.modulationAssignments)
    {
        auto* source = unitOf (assignment->getSourceUuid().committedValue);

        // An assignment with no source is skipped, but one whose target cannot be found fails the
        // compile, since addModulationEdge refuses a null target.
        if (source == nullptr)
            continue;

        auto* secondSource = unitOf (assignment->getSecondaryUuid().committedValue);
        auto* target = record.findModTarget (assignment->getTargetUuid().committedValue);

        if (! addModulationEdge (source, secondSource, target, &assignment->getAmount().committedValue))
            return false;
    }

    return true;
}

bool GraphCompiler::addBusEdges()
{
    auto& stereoIn = *working.stereoInBus;
    auto& stereoOut = *working.stereoOutBus;
    auto& voiceMain = *working.voiceMainBus;
    // Mix-bus codes index the mixBuses vector from firstMixBus, so the first mix bus is element 0.
    const auto mixBus = [this] (int code) -> DataModelUnitBase& { return *working.mixBuses[(size_t) (code - PortConnection::firstMixBus)]; };

    // The loops add edges to the units they walk over, never to the list itself.
    for (auto* unit : record.allUnits)
    {
        for (int port = 0; port < numPorts; ++port)
        {
            const int code = unit->getInputConnection (port);

            if (code == PortConnection::main)
                addAudioEdge (stereoIn, 0, *unit, port);
            else if (code == PortConnection::sideChainInput)
                addAudioEdge (*working.sideChainInBus, 0, *unit, port);
            else if (isMixBus (code))
                addAudioEdge (mixBus (code), 0, *unit, port);
        }

        for (int port = 0; port < numPorts; ++port)
        {
            const int code = unit->getOutputConnection (port);

            // In polyphonic voicing main outputs gather at the voice bus, which feeds the stereo
            // output below; otherwise they go to the stereo output directly.
            if (code == PortConnection::main)
                addAudioEdge (*unit, port, working.polyphonic ? voiceMain : stereoOut, 0);
            else if (code == PortConnection::auditionOutput)
                addAudioEdge (*unit, port, *working.auditionOutBus, 0);
            else if (isMixBus (code))
                addAudioEdge (*unit, port, mixBus (code), 0);
        }
    }

    if (working.polyphonic)
    {
        // Each voice's output follows its envelope.
        if (! voiceMain.getModTargets().empty())
            addModulationEdge (record.voiceEnvelopeSource, nullptr, voiceMain.getModTargets().front(), nullptr);

        addAudioEdge (voiceMain, 0, stereoOut, 0);
    }

    addAudioEdge (stereoIn, 0, stereoOut, 1); // the dry path
    return true;
}

//==============================================================================
void GraphCompiler::addAudioEdge (DataModelUnitBase& source, int sourcePort, DataModelUnitBase& target, int targetPort)
{
    addOnce (target.buildRecord.predecessors, &source);

    GraphEdge edge;
    edge.kind = GraphEdge::audio;
    edge.source = &source;
    edge.sourcePort = sourcePort;
    edge.target = &target;
    edge.targetPort = targetPort;

    // The index is taken before the push, so it names the new edge in both units' lists.
    const int index = (int) record.edges.size();
    record.edges.push_back (edge);
    source.buildRecord.outgoingEdges.push_back (index);
    target.buildRecord.incomingEdges.push_back (index);
}

bool GraphCompiler::addModulationEdge (DataModelUnitBase* source, DataModelUnitBase* secondSource, DataModelModTargetBase* target,
                                       const CommittedValue<float>* amount)
{
    // A target without an index or an owner cannot be wired, and the compile fails.
    if (source == nullptr || target == nullptr || target->getIndex() < 0 || target->getOwner() == nullptr)
        return false;

    // The edge runs to the target's owning unit, with the target's index as its port, so the owner
    // lists the sources as predecessors.
    auto& owner = *target->getOwner();
    addOnce (owner.buildRecord.predecessors, source);

    if (secondSource != nullptr)
        addOnce (owner.buildRecord.predecessors, secondSource);

    GraphEdge edge;
    edge.kind = GraphEdge::modulation;
    edge.source = source;
    edge.secondSource = secondSource;
    edge.target = &owner;
    edge.targetPort = target->getIndex();
    edge.amount = amount;

    const int index = (int) record.edges.size();
    record.edges.push_back (edge);
    owner.buildRecord.incomingEdges.push_back (index);
    source->buildRecord.outgoingEdges.push_back (index);

    // A second source equal to the first would otherwise list the edge twice among its outgoing
    // edges.
    if (secondSource != nullptr && secondSource != source)
        secondSource->buildRecord.outgoingEdges.push_back (index);

    target->modulated = true;
    return true;
}

//==============================================================================
void GraphCompiler::compensateLatency()
{
    // Group 0 always exists; only mode 2 adds more.
    record.delayGroups.assign (1, 0);

    const int mode = working.latencyCompensationMode;
    double engineLatency = 0.0;

    if (mode == 1)
    {
        // Mode 1 takes a fixed time: 5 ms at an engine rate of 96000 gives 480 engine samples.
        engineLatency = working.latencyCompensationMs * 0.001 * working.engineRate;

        // Moving from mode 2 with latency to a fixed time asks for silence over the switch; mode 2
        // below asks for it when it gains latency after mode 0 or 1.
        if (staged.latencyCompensationMode == 2 && staged.engineLatency > 0.0)
            record.latencyModeNeedsSilence = true;
    }
    else if (mode == 2)
    {
        // Mode 2 reports whatever latency reaches the stereo output, the largest input latency
        // marked there.
        engineLatency = working.stereoOutBus->buildRecord.maxInputLatency;

        if ((staged.latencyCompensationMode == 0 || staged.latencyCompensationMode == 1) && engineLatency > 0.0)
            record.latencyModeNeedsSilence = true;

        assignDelayGroups();
    }

    // The oversampling filters add their own delay at the host rate.
    const int factor = std::max (1, working.oversamplingFactor);
    // With exponent 1 (factor 2) and 10 engine samples: (32 - 2) / 2 = 15 plus 10 / 2 = 5, so 20
    // host samples; the integer division makes factor 8 add 3.
    const double hostLatency = working.oversamplingExponent >= 1 ? (double) ((32 - factor) / factor) + engineLatency / factor
                                                             : engineLatency;

    if (mode == 2)
        insertDelays();

    // Compared with the staged state before it is overwritten, so latencyChanged reports a change
    // from the last compile into that state.
    if (hostLatency != staged.hostLatency)
        record.latencyChanged = true;

    // The staged state keeps this compile's mode and latencies, which the next compile compares
    // against.
    staged.latencyCompensationMode = mode;
    staged.hostLatency = record.hostLatency = hostLatency;
    staged.engineLatency = record.engineLatency = engineLatency;
}

void GraphCompiler::assignDelayGroups()
{
    auto& groups = record.delayGroups;

    // Each unit's rounded input latency joins the 0 already present; sorting and unique leave one
    // entry per distinct value.
    for (const auto* unit : record.allUnits)
        groups.push_back (BuildRecord::roundToSamples (unit->buildRecord.maxInputLatency));

    std::sort (groups.begin(), groups.end());
    groups.erase (std::unique (groups.begin(), groups.end()), groups.end());

    for (auto* unit : record.allUnits)
    {
        const int delay = BuildRecord::roundToSamples (unit->buildRecord.maxInputLatency);
        // Latencies 0, 64, 64 and 128 give groups {0, 64, 128}, so a unit at 64 gets group 1.
        unit->buildRecord.delayGroup = (int) (std::lower_bound (groups.begin(), groups.end(), delay) - groups.begin());
    }
}

void GraphCompiler::insertDelays()
{
    for (auto* unit : record.allUnits)
    {
        const double inputLatency = unit->buildRecord.maxInputLatency;

        for (const int index : unit->buildRecord.incomingEdges)
        {
            auto& edge = record.edges[(size_t) index];
            auto& source = edge.source->buildRecord;
            // An input that already arrives as late as the unit's latest input needs no delay: a
            // source at 64 into a unit whose latest input is 64 gets 0, one at 0 gets 64.
            const double delay = inputLatency - outputLatencyOf (*edge.source);

            // A feedback path arrives early; compensation ends there and the rest stays undelayed.
            if (delay < 0.0)
                return;

            edge.delay = delay;

            if (edge.kind == GraphEdge::audio)
            {
                // Edges from one port keep the port's largest delay.
                auto& portDelay = source.audioPortDelays[(size_t) edge.sourcePort];
                portDelay = std::max (portDelay, delay);
                source.hasDelayedAudioOutputs |= delay > 0.0;
                continue;
            }

            // A primary modulation source's delay is kept in slot 0 whatever its port.
            auto& outputDelay = source.modulationOutputDelays[0];
            outputDelay = std::max (outputDelay, delay);
            source.hasDelayedModulationOutputs |= delay > 0.0;

            if (edge.secondSource == nullptr)
                continue;

            auto& second = edge.secondSource->buildRecord;
            const double secondDelay = inputLatency - outputLatencyOf (*edge.secondSource);

            // The second source's check ends compensation the same way.
            if (secondDelay < 0.0)
                return;

            edge.secondDelay = secondDelay;
            second.hasDelayedModulationOutputs |= secondDelay > 0.0;
            auto& secondOutputDelay = second.modulationOutputDelays[(size_t) edge.secondSourcePort];
            secondOutputDelay = std::max (secondOutputDelay, secondDelay);
        }
    }
}
} // namespace tarvex
