/*
 * Turns a BuildRecord into the runtime's command lists. build clears the working lists, then adds
 * reset, update and publish commands for every unit. Next it emits units in dependency order
 * through emitNode. emitNode first emits a unit's unemitted predecessors, then its incoming
 * routes, then its mod-target, process and history-write commands, and last its routes from a
 * voice into a shared unit. Units whose class allows grouping are collected and fused per list
 * when the group ends. Finally event commands are added, and the finished lists are copied into
 * the staged state.
 */
#include "CommandListBuilder.h"

#include "ClampedProcessCommands.h"
#include "ModulationHistoryWrite.h"
#include "RuntimeState.h"
#include "SynthAudioBus.h"
#include "SynthModTargetBase.h"
#include "SynthUnitBase.h"
#include "datamodel/DataModelModTargetBase.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvex
{
namespace
{
    bool isShared (const DataModelUnitBase* unit) noexcept { return unit->isSharedAcrossVoices(); }

    // A route from a per-voice unit into a shared one sums every voice into it; it is emitted with
    // its source, after the voice's instance has run.
    bool joinsVoicesIntoSharedUnit (const GraphEdge& edge) noexcept
    {
        return ! isShared (edge.source) && isShared (edge.target);
    }

    // The number of leading entries to write for outputs whose delay is above 0 (0 when none).
    template <size_t size>
    int delayedOutputCount (const std::array<double, size>& delays) noexcept
    {
        // Scans from the end for the last nonzero delay. Delays {0, 3, 0, 0} give 2, so the
        // undelayed first entry is written too.
        for (int k = (int) size; k > 0; --k)
            if (delays[(size_t) k - 1] != 0.0)
                return k;

        return 0;
    }

    bool isModulationOutput (int output) noexcept
    {
        return output >= 0 && output < SynthUnitBase::numModulationOutputs;
    }

    SynthModTargetBase* runtimeTargetOf (SynthUnitBase& instance, int index) noexcept
    {
        // An out-of-range index gives null, which emitModTargetCommands and emitModulationRoute
        // treat as a target to skip.
        return index >= 0 && index < (int) instance.modTargets.size() ? instance.modTargets[(size_t) index] : nullptr;
    }

    // The fused process-and-clamp commands, while the unit's process entry is still theirs.
    const ClampedProcessCommands* fusedClampOf (const SynthUnitBase& instance) noexcept
    {
        const auto* fused = instance.clampedProcessCommands;
        // When the instance's process entry no longer matches the table's process, the fused
        // variants would run a different process, so none is offered.
        return fused != nullptr && fused->process == instance.commands[CommandIndex::process] ? fused : nullptr;
    }
} // namespace

//==============================================================================
// The per-sample list that tracks port peaks for the meters and the one that does not: both get
// every command, except the units' process commands and the audio routes.
struct CommandListBuilder::PerSampleLists
{
    SynthCommandList& metered;
    SynthCommandList& unmetered;

    template <typename Function>
    void addToBoth (Function&& add) const
    {
        add (metered);
        add (unmetered);
    }
};

CommandListBuilder::PerSampleLists CommandListBuilder::sharedPerSampleLists() const noexcept
{
    return { working.perSampleList, working.unmeteredPerSampleList };
}

CommandListBuilder::PerSampleLists CommandListBuilder::voicePerSampleLists (int voice) const noexcept
{
    auto& lists = working.voiceStates[(size_t) voice];
    return { lists.perSampleList, lists.unmeteredPerSampleList };
}

CommandListBuilder::CommandListBuilder (RuntimeState& workingState, RuntimeState& stagedState, BuildRecord& buildRecord)
    : working (workingState), staged (stagedState), record (buildRecord)
{
}

int CommandListBuilder::numVoices() const noexcept
{
    return working.voices;
}

template <typename Function>
void CommandListBuilder::forEachInstance (const DataModelUnitBase& unit, Function&& function) const
{
    // A shared unit has one instance, at voice 0. A voice without an instance is skipped, so
    // function only sees instances that exist.
    const int count = isShared (&unit) ? 1 : numVoices();

    for (int voice = 0; voice < count; ++voice)
        if (auto* instance = unit.getRuntimeInstance (voice))
            function (voice, *instance);
}

//==============================================================================
bool CommandListBuilder::build()
{
    // Refused before any list is cleared, so a failed build leaves the working lists untouched.
    if (working.voices < 0 || working.voices > working.getMaxVoices())
        return false;

    for (auto* list : { &working.resetList, &working.blockUpdateList, &working.perSampleList, &working.unmeteredPerSampleList, &working.publishList })
        list->clear();

    working.tempoLists.clear();
    // tappingWrites points at history writes in the lists just cleared, and group holds block
    // starts in them, so both must be reset with them.
    tappingWrites.clear();
    group = {};

    for (auto& voice : working.voiceStates)
        voice.clear();

    // Set before any command lands in a list picked by a unit's delayGroup.
    working.setDelayGroups (record.delayGroups);

    // Null when the voice main bus has no instance for the voice, or when that instance is not a
    // gain bus.
    for (int v = 0; v < numVoices(); ++v)
        working.voiceStates[(size_t) v].gainBus = dynamic_cast<SynthAudioGainBus*> (working.voiceMainBus->getRuntimeInstance (v));

    // Reset, update and publish commands don't depend on emission order, so they go in the order
    // of allUnits.
    for (auto* unit : record.allUnits)
    {
        addResetCommands (*unit);

        forEachInstance (*unit, [this, unit] (int voice, SynthUnitBase& instance)
        {
            const bool shared = isShared (unit);

            if (unit->hasUpdateCommand())
                (shared ? working.blockUpdateList : working.voiceStates[(size_t) voice].blockUpdateList).addUnitCommand (instance, CommandIndex::update);

            if (unit->publishesToUi())
                (shared ? working.publishList : working.voiceStates[(size_t) voice].publishList).addUnitCommand (instance, CommandIndex::publish);
        });
    }

    // A unit that an earlier one pulled in as its predecessor already has its commands.
    for (auto* unit : record.sharedUnits)
        if (! unit->buildRecord.emitted)
            emitNode (*unit);

    // By now every shared unit is emitted, so a per-voice unit's recursion only pulls in per-voice
    // predecessors.
    for (auto* unit : record.perVoiceUnits)
        if (! unit->buildRecord.emitted)
            emitNode (*unit);

    // Closes the group the last units opened; without this, its members would keep separate
    // process commands.
    endGroup();

    for (auto* unit : record.allUnits)
        addEventCommands (*unit);

    // Only the unmetered lists fuse routes into the following command.
    working.unmeteredPerSampleList.fuseRoutesIntoNextCommand();

    for (int v = 0; v < numVoices(); ++v)
        working.voiceStates[(size_t) v].unmeteredPerSampleList.fuseRoutesIntoNextCommand();

    staged.delayGroups = record.delayGroups;
    // The finished lists go to the staged state. Voice states are copied only for voices present
    // in both states.
    staged.copyGlobalListsFrom (working);

    for (size_t v = 0; v < staged.voiceStates.size() && v < working.voiceStates.size(); ++v)
        staged.voiceStates[v] = working.voiceStates[v];

    return true;
}

//==============================================================================
void CommandListBuilder::addResetCommands (DataModelUnitBase& unit)
{
    const bool resettable = unit.hasResettableState();
    const auto group = (size_t) unit.buildRecord.delayGroup;

    forEachInstance (unit, [&] (int voice, SynthUnitBase& instance)
    {
        // A shared unit is reset only through the global reset list: clearIo, then initialise if
        // it has resettable state.
        if (isShared (&unit))
        {
            working.resetList.addUnitCommand (instance, CommandIndex::clearIo);

            if (resettable)
                working.resetList.addUnitCommand (instance, CommandIndex::initialise);

            return;
        }

        // A per-voice instance gets two sets of commands. The start list of its delay group clears
        // its ports and resets its state. The voice's reset list clears its ports and initialises
        // it.
        auto& voiceState = working.voiceStates[(size_t) voice];
        auto& voiceStart = voiceState.voiceStartLists[group];
        voiceStart.addUnitCommand (instance, CommandIndex::clearIo);
        voiceState.resetList.addUnitCommand (instance, CommandIndex::clearIo);

        if (resettable)
        {
            voiceStart.addUnitCommand (instance, CommandIndex::resetState);
            voiceState.resetList.addUnitCommand (instance, CommandIndex::initialise);
        }
    });
}

void CommandListBuilder::emitNode (DataModelUnitBase& unit)
{
    auto& fields = unit.buildRecord;
    // Set before the recursion, so a cycle through predecessors ends instead of recursing forever.
    fields.emitted = true;

    // A shared unit pulls in only shared predecessors: it runs before every voice.
    for (auto* predecessor : fields.predecessors)
        if (! predecessor->buildRecord.emitted && (! isShared (&unit) || isShared (predecessor)))
            emitNode (*predecessor);

    // Predecessors have been emitted by now and may have opened or closed a group. A unit that
    // can't join the current group closes it before any of its own commands are added.
    if (! canJoinGroup (unit))
        endGroup();

    // Example: unconnected grouping units A, B and C of one class. A finds the group empty and
    // starts one; B and C join; a unit of another class then closes the group with three members.
    if (processesInGroups (unit))
        startGroupMember (unit);

    // Incoming routes go before the unit's own commands. The exception is a route from a per-voice
    // source into a shared unit, which the source emits after itself, below.
    for (const int index : fields.incomingEdges)
        if (auto& edge = record.edges[(size_t) index]; ! joinsVoicesIntoSharedUnit (edge))
            emitRoute (edge);

    emitUnitCommands (unit);

    for (const int index : fields.outgoingEdges)
        if (auto& edge = record.edges[(size_t) index]; joinsVoicesIntoSharedUnit (edge))
            emitRoute (edge);
}

void CommandListBuilder::emitUnitCommands (DataModelUnitBase& unit)
{
    const auto& fields = unit.buildRecord;
    // Computed once and shared by every instance of the unit.
    const auto taps = tapDelaysOf (unit);

    forEachInstance (unit, [&] (int voice, SynthUnitBase& instance)
    {
        emitModTargetCommands (unit, instance, voice);

        const auto lists = isShared (&unit) ? sharedPerSampleLists() : voicePerSampleLists (voice);

        if (unit.hasProcess (working))
        {
            emitProcessCommands (unit, instance, lists.metered);
            emitUnmeteredProcessCommands (unit, instance, lists.unmetered);
        }

        // Delayed routes read the rings these fill, after the unit has run in the same sample.
        if (fields.hasDelayedModulationOutputs)
        {
            const int count = delayedOutputCount (fields.modulationOutputDelays);

            // When any tap exists, both writes are remembered by instance, metered at index 0 and
            // unmetered at 1. readOf in emitModulationRoute uses them to point reads at the tap.
            if (std::any_of (taps.begin(), taps.end(), [] (auto delay) { return delay > 0; }))
            {
                tappingWrites[&instance] = { &lists.metered.addModulationHistoryWrite (instance, count, taps),
                                             &lists.unmetered.addModulationHistoryWrite (instance, count, taps) };
            }
            else
            {
                lists.addToBoth ([&] (SynthCommandList& list) { list.addUnitFunction (SynthCommandFunctions::writeModulationHistory (count), instance); });
            }
        }
        else if (fields.hasDelayedAudioOutputs)
        {
            lists.addToBoth ([&] (SynthCommandList& list)
            {
                list.addUnitFunction (SynthCommandFunctions::writeAudioHistory (delayedOutputCount (fields.audioPortDelays)), instance);
            });
        }
    });
}

//==============================================================================
bool CommandListBuilder::processesInGroups (const DataModelUnitBase& unit) const
{
    // Instance 0 stands for every instance of the unit.
    const auto* instance = unit.getRuntimeInstance (0);

    // History writes stay after their unit's process; what reads them is connected to the unit, and
    // so is emitted after the group has ended.
    if (instance == nullptr || ! unit.hasProcess (working))
        return false;

    const auto* fused = fusedClampOf (*instance);
    return fused != nullptr && fused->processesInGroups;
}

bool CommandListBuilder::canJoinGroup (const DataModelUnitBase& unit) const
{
    // A group holds at most maxUnits units, and an empty group has nothing to join.
    if (group.units.empty() || (int) group.units.size() >= ProcessEachRecord::maxUnits || ! processesInGroups (unit))
        return false;

    const auto* first = group.units.front();

    // One table of commands per class.
    if (unit.getRuntimeInstance (0)->clampedProcessCommands != first->getRuntimeInstance (0)->clampedProcessCommands
        || isShared (&unit) != isShared (first))
        return false;

    const auto touches = [] (const GraphEdge& edge, const DataModelUnitBase* member)
    {
        return edge.source == member || edge.secondSource == member || edge.target == member;
    };

    // The unit joins only if neither it nor any member is a predecessor of the other. No edge of
    // the unit may have a member as source, second source or target.
    for (const auto* member : group.units)
    {
        const auto& memberPredecessors = member->buildRecord.predecessors;
        const auto& predecessors = unit.buildRecord.predecessors;

        if (std::find (predecessors.begin(), predecessors.end(), member) != predecessors.end()
            || std::find (memberPredecessors.begin(), memberPredecessors.end(), &unit) != memberPredecessors.end())
            return false;

        for (const auto* indices : { &unit.buildRecord.incomingEdges, &unit.buildRecord.outgoingEdges })
            for (const int index : *indices)
                if (touches (record.edges[(size_t) index], member))
                    return false;
    }

    return true;
}

std::vector<SynthCommandList*> CommandListBuilder::allPerSampleLists() const
{
    // Shared lists come first, then each voice's metered and unmetered pair; startGroupMember
    // records a block start in each of them.
    std::vector<SynthCommandList*> lists { &working.perSampleList, &working.unmeteredPerSampleList };

    for (int v = 0; v < numVoices(); ++v)
    {
        auto& voice = working.voiceStates[(size_t) v];
        lists.push_back (&voice.perSampleList);
        lists.push_back (&voice.unmeteredPerSampleList);
    }

    return lists;
}

void CommandListBuilder::startGroupMember (DataModelUnitBase& unit)
{
    group.units.push_back (&unit);

    // Each list gets one start per member: its size just before that member's routes and commands,
    // in member order.
    for (auto* list : allPerSampleLists())
        group.blockStarts[list].push_back ((size_t) list->size());
}

void CommandListBuilder::endGroup()
{
    // A group with a single member is left as it is, with its own process command.
    if (group.units.size() >= 2)
    {
        const bool shared = isShared (group.units.front());
        std::vector<SynthUnitBase*> instances;

        for (int v = 0; v < (shared ? 1 : numVoices()); ++v)
        {
            instances.clear();

            for (const auto* unit : group.units)
                if (auto* instance = unit->getRuntimeInstance (v))
                    instances.push_back (instance);

            // A voice where any member has no instance stays ungrouped.
            if (instances.size() != group.units.size())
                continue;

            const auto lists = shared ? sharedPerSampleLists() : voicePerSampleLists (v);
            lists.addToBoth ([this, &instances] (SynthCommandList& list) { list.groupProcesses (group.blockStarts[&list], instances); });
        }
    }

    group = {};
}

CommandListBuilder::TapDelays CommandListBuilder::tapDelaysOf (const DataModelUnitBase& unit) const
{
    TapDelays taps {};
    const auto& fields = unit.buildRecord;

    if (! fields.hasDelayedModulationOutputs)
        return taps;

    // Each output is tapped at the delay most of its delayed reads use (the longer on a tie), within its ring.
    std::vector<std::pair<int, int>> reads; // output, delay

    // Collects one (output, delay) pair per modulation read of this unit, as first or as second
    // source, with delays rounded to samples.
    for (const int index : fields.outgoingEdges)
    {
        const auto& edge = record.edges[(size_t) index];

        if (edge.kind != GraphEdge::modulation)
            continue;

        if (edge.source == &unit)
            reads.emplace_back (edge.sourcePort, BuildRecord::roundToSamples (edge.delay));
        if (edge.secondSource == &unit)
            reads.emplace_back (edge.secondSourcePort, BuildRecord::roundToSamples (edge.secondDelay));
    }

    for (size_t k = 0; k < taps.size(); ++k)
    {
        const int ringDelay = BuildRecord::roundToSamples (fields.modulationOutputDelays[k]);
        std::ptrdiff_t mostReads = 0;

        for (const auto& read : reads)
        {
            // Only reads of output k with a delay from 1 up to the ring's own delay count.
            // Example: output 0 read at 3, 3 and 5 with a ring of 5 is tapped at 3, which has two
            // reads. Read once each at 3 and 5, the tie goes to 5.
            if (read.first != (int) k || read.second <= 0 || read.second > ringDelay)
                continue;

            const auto count = std::count (reads.begin(), reads.end(), read);

            if (count > mostReads || (count == mostReads && read.second > taps[k]))
            {
                mostReads = count;
                taps[k] = read.second;
            }
        }
    }

    return taps;
}

void CommandListBuilder::emitModTargetCommands (const DataModelUnitBase& unit, SynthUnitBase& instance, int voice)
{
    // Target commands always go to the lists of the voice given, which is voice 0 for a shared
    // unit.
    auto& lists = working.voiceStates[(size_t) voice];
    const auto group = (size_t) unit.buildRecord.delayGroup;

    for (const auto* target : unit.getModTargets())
    {
        // A data-model target whose runtime unit has no counterpart at its index gets no commands.
        auto* runtimeTarget = runtimeTargetOf (instance, target->getIndex());

        if (runtimeTarget == nullptr)
            continue;

        auto& receiver = *runtimeTarget;

        if (target->hasUpdateCommand (instance))
            lists.blockUpdateList.addUnitCommand (receiver, CommandIndex::update);

        // Lists each event a target receives, with the list for the unit's delay group and the
        // command it runs there.
        const std::initializer_list<std::tuple<bool, SynthCommandList*, int>> events {
            { target->receivesTempo(), &lists.tempoLists[group], CommandIndex::updateTempo },
            { target->receivesKey(), &lists.keyLists[group], CommandIndex::updateKey },
            { target->receivesNoteOn(), &lists.triggerLists[group], CommandIndex::noteOn },
            { target->receivesNoteOff(), &lists.noteOffLists[group], CommandIndex::noteOff }
        };

        for (const auto& [receives, list, command] : events)
            if (receives)
                list->addUnitCommand (receiver, command);

        // A target that nothing modulates needs its value only when its base may have changed.
        if (target->modulated || target->processesEverySample())
        {
            voicePerSampleLists (voice).addToBoth ([&receiver] (SynthCommandList& list) { list.addUnitCommand (receiver, CommandIndex::process); });
        }
        else
        {
            // Otherwise the target is processed once per block after its update, and after each
            // event it receives, so its value still follows changes at those points.
            lists.blockUpdateList.addUnitCommand (receiver, CommandIndex::process);

            for (const auto& [receives, list, command] : events)
                if (receives)
                    list->addUnitCommand (receiver, CommandIndex::process);
        }

        // A target that nothing modulates publishes nothing.
        if (target->modulated && target->publishesToUi())
            lists.publishList.addUnitCommand (receiver, CommandIndex::publish);
    }
}

void CommandListBuilder::emitProcessCommands (const DataModelUnitBase& unit, SynthUnitBase& instance, SynthCommandList& list) const
{
    using namespace SynthCommandFunctions;
    const int outputs = unit.buildRecord.numOutputPorts;
    const bool clamps = unit.clampsOutputs() && outputs > 0;
    const bool tracksPeaks = unit.tracksOutputPeaks() && outputs > 0;

    // When a unit both clamps and tracks peaks, a plain process command is followed by the
    // combined function. A unit with no process command gets neither.
    if (clamps && tracksPeaks)
    {
        if (instance.commands[CommandIndex::process] != nullptr)
        {
            list.addUnitCommand (instance, CommandIndex::process);
            list.addUnitFunction (clampAndTrackOutputPeaks (outputs), instance);
        }

        return;
    }

    // A unit that may run in a group gets its own process command; the group decides the rest.
    if (processesInGroups (unit))
        list.addUnitCommand (instance, CommandIndex::process);
    else
        list.addUnitProcess (instance);

    // Otherwise the clamp comes before tracking, each only when the unit has output ports, so a
    // unit with 0 outputs gets its process alone.
    if (clamps)
        list.addUnitFunction (clampOutputs (outputs), instance);

    if (tracksPeaks)
        list.addUnitFunction (trackOutputPeaks (outputs), instance);
}

void CommandListBuilder::emitUnmeteredProcessCommands (const DataModelUnitBase& unit, SynthUnitBase& instance, SynthCommandList& list) const
{
    const int outputs = unit.buildRecord.numOutputPorts;

    // A non-clamping unit gets the same process command as in the metered list, without peak
    // tracking.
    if (! unit.clampsOutputs() || outputs <= 0)
    {
        if (processesInGroups (unit))
            list.addUnitCommand (instance, CommandIndex::process);
        else
            list.addUnitProcess (instance);

        return;
    }

    // As in the metered list, a clamping unit without a process gets no commands.
    if (instance.commands[CommandIndex::process] == nullptr)
        return;

    // Process and clamp fused into one command; forPorts uses the one-port variant for counts
    // beyond its table.
    if (const auto* fused = fusedClampOf (instance))
    {
        list.addUnitFunction (fused->forPorts (outputs), instance);
        return;
    }

    // Without usable fused commands, process and clamp go in as two commands.
    list.addUnitCommand (instance, CommandIndex::process);
    list.addUnitFunction (SynthCommandFunctions::clampOutputs (outputs), instance);
}

void CommandListBuilder::addEventCommands (DataModelUnitBase& unit)
{
    const auto group = (size_t) unit.buildRecord.delayGroup;

    forEachInstance (unit, [&] (int voice, SynthUnitBase& instance)
    {
        if (isShared (&unit))
        {
            // Shared units receive no note events.
            if (unit.receivesTempo())
                working.tempoLists[group].addUnitCommand (instance, CommandIndex::updateTempo);

            return;
        }

        // Per-voice units get each event they receive, in the voice list for their delay group.
        auto& lists = working.voiceStates[(size_t) voice];

        if (unit.receivesNoteOn())
            lists.triggerLists[group].addUnitCommand (instance, CommandIndex::noteOn);
        if (unit.receivesNoteOff())
            lists.noteOffLists[group].addUnitCommand (instance, CommandIndex::noteOff);
        if (unit.receivesKey())
            lists.keyLists[group].addUnitCommand (instance, CommandIndex::updateKey);
        if (unit.receivesTempo())
            lists.tempoLists[group].addUnitCommand (instance, CommandIndex::updateTempo);
    });
}

//==============================================================================
void CommandListBuilder::emitRoute (GraphEdge& edge)
{
    // An edge can be reached from the loops at both of its ends in emitNode; this flag emits it
    // once.
    if (edge.emitted)
        return;

    edge.emitted = true;

    // An edge with a missing end is marked emitted and adds nothing.
    if (edge.source == nullptr || edge.target == nullptr)
        return;

    const int delay = BuildRecord::roundToSamples (edge.delay);

    if (edge.kind == GraphEdge::audio)
        emitAudioRoute (edge, delay);
    else
        emitModulationRoute (edge, delay);
}

void CommandListBuilder::emitAudioRoute (const GraphEdge& edge, int delay)
{
    // The metered list tracks peaks only when both ends track them; the unmetered list never does.
    const bool withPeaks = edge.source->tracksOutputPeaks() && edge.target->tracksOutputPeaks();

    const auto addRoute = [&] (const PerSampleLists& lists, int voice)
    {
        auto* source = edge.source->getRuntimeInstance (voice);
        auto* target = edge.target->getRuntimeInstance (voice);

        if (source == nullptr || target == nullptr)
            return;

        if (withPeaks)
            lists.metered.addAudioRouteWithPeaks (*source, edge.sourcePort, *target, edge.targetPort, delay);
        else
            lists.metered.addAudioRoute (*source, edge.sourcePort, *target, edge.targetPort, delay);

        lists.unmetered.addAudioRoute (*source, edge.sourcePort, *target, edge.targetPort, delay);
    };

    // A route between shared units runs once, in the shared lists. Every other route runs once per
    // voice, in that voice's lists.
    if (isShared (edge.source) && isShared (edge.target))
    {
        addRoute (sharedPerSampleLists(), 0);
        return;
    }

    for (int v = 0; v < numVoices(); ++v)
        addRoute (voicePerSampleLists (v), v);
}

void CommandListBuilder::emitModulationRoute (const GraphEdge& edge, int delay)
{
    const int secondDelay = BuildRecord::roundToSamples (edge.secondDelay);
    const auto firstTaps = tapDelaysOf (*edge.source);
    const auto secondTaps = edge.secondSource != nullptr ? tapDelaysOf (*edge.secondSource) : TapDelays {};

    // A read at its output's tap delay reads the tap, from the write in the list of its kind.
    const auto readOf = [this] (SynthUnitBase& instance, int output, int readDelay, const TapDelays& taps, size_t list)
    {
        SynthCommandList::ModulationRead read { &instance, output, readDelay };
        const auto write = tappingWrites.find (&instance);

        // The tap is used only for a positive delay on a modulation output whose tap was chosen at
        // that delay, and only where a tapping write exists for that instance.
        if (readDelay > 0 && isModulationOutput (output) && taps[(size_t) output] == readDelay && write != tappingWrites.end())
            read.tap = write->second[list];

        return read;
    };

    // Modulation routes always run in the voices' lists, also between shared units.
    for (int v = 0; v < numVoices(); ++v)
    {
        auto* source = edge.source->getRuntimeInstance (v);
        auto* target = edge.target->getRuntimeInstance (v);

        // A target whose runtime unit lacks the counterpart would be written through a null pointer.
        if (source == nullptr || target == nullptr || runtimeTargetOf (*target, edge.targetPort) == nullptr)
            continue;

        const auto lists = voicePerSampleLists (v);
        auto* secondSource = edge.secondSource != nullptr ? edge.secondSource->getRuntimeInstance (v) : nullptr;

        // Index 0 reads the metered tap write and 1 the unmetered one, matching the order stored
        // in emitUnitCommands.
        for (const auto& [list, kind] : { std::pair { &lists.metered, size_t { 0 } }, std::pair { &lists.unmetered, size_t { 1 } } })
        {
            const auto first = readOf (*source, edge.sourcePort, delay, firstTaps, kind);

            // A dual route is skipped in any voice where its second source has no instance.
            if (edge.secondSource == nullptr)
                list->addModulationRoute (first, *target, edge.targetPort, edge.amount);
            else if (secondSource != nullptr)
                list->addDualModulationRoute (first, readOf (*secondSource, edge.secondSourcePort, secondDelay, secondTaps, kind),
                                              *target, edge.targetPort, edge.amount);
        }
    }
}
} // namespace tarvex
