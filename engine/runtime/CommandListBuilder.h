#pragma once

#include "BuildRecord.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tarvex
{
class DataModelUnitBase;
class RuntimeState;
class SynthCommandList;
class SynthUnitBase;
struct ModulationHistoryWrite;

// The last stage of a build: turns the compiled graph (units, edges, delay groups) into the flat
// command lists of a runtime state, for the shared units and for every voice, and copies them into
// the staged state. Which commands a unit gets is decided by its document unit's answers and by
// which entries of its runtime instance's command table are set.
class CommandListBuilder
{
public:
    CommandListBuilder (RuntimeState& workingState, RuntimeState& stagedState, BuildRecord& record);

    // Fails only for a voice count outside the state's voice records.
    bool build();

    //==============================================================================
    // The steps of build.
    void addResetCommands (DataModelUnitBase& unit);
    void emitNode (DataModelUnitBase& unit);
    void emitUnitCommands (DataModelUnitBase& unit);
    void addEventCommands (DataModelUnitBase& unit);
    void emitRoute (GraphEdge& edge);

private:
    struct PerSampleLists;
    PerSampleLists sharedPerSampleLists() const noexcept;
    PerSampleLists voicePerSampleLists (int voice) const noexcept;

    // Calls function (voice, instance) for each runtime instance of the unit: the shared one as
    // voice 0, or one per voice of the build.
    template <typename Function>
    void forEachInstance (const DataModelUnitBase& unit, Function&& function) const;

    void emitModTargetCommands (const DataModelUnitBase& unit, SynthUnitBase& instance, int voice);
    void emitProcessCommands (const DataModelUnitBase& unit, SynthUnitBase& instance, SynthCommandList& list) const;
    void emitUnmeteredProcessCommands (const DataModelUnitBase& unit, SynthUnitBase& instance, SynthCommandList& list) const;
    void emitAudioRoute (const GraphEdge& edge, int delay);
    void emitModulationRoute (const GraphEdge& edge, int delay);

    int numVoices() const noexcept;

    // Units of one class that declares processesInGroups, emitted one after another with no route
    // or neighbourhood between them, run their processes as one command: their commands before
    // the processes, the processes, then their commands after (SynthCommandList::groupProcesses).
    // The group in the making grows while units that can join it are emitted, and ends before any
    // other unit's commands.
    bool processesInGroups (const DataModelUnitBase& unit) const;
    bool canJoinGroup (const DataModelUnitBase& unit) const;
    void startGroupMember (DataModelUnitBase& unit);
    void endGroup();
    std::vector<SynthCommandList*> allPerSampleLists() const;

    struct ProcessGroup
    {
        std::vector<DataModelUnitBase*> units;
        std::unordered_map<SynthCommandList*, std::vector<size_t>> blockStarts; // per list, per unit
    };

    ProcessGroup group;

    using TapDelays = std::array<std::int32_t, 4>;

    // The delay each modulation output of the unit is tapped at: the one most of its delayed reads
    // use (the longer on a tie), 0 for an output that no route reads delayed.
    TapDelays tapDelaysOf (const DataModelUnitBase& unit) const;

    RuntimeState& working;
    RuntimeState& staged;
    BuildRecord& record;

    // The tapping history writes emitted so far, by runtime instance: in its metered and its
    // unmetered list. A route emitted later runs after them in every sample (shared units' lists
    // run before the voices' lists, where modulation routes run).
    std::unordered_map<const SynthUnitBase*, std::array<ModulationHistoryWrite*, 2>> tappingWrites;
};
} // namespace tarvex
