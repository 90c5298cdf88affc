#pragma once

#include "SynthCommandFunctions.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvex
{
class SynthCommandReceiver;
class SynthUnitBase;
struct ModulationHistoryWrite;

// A flat list of commands that the audio thread runs in order, once per sample, block or event.
// The builder thread appends to it; once a list may run on the audio thread it is never changed.
//
// A list is a handle on shared, immutable contents: copying one (as every take-over does) copies a
// pointer and never allocates, and the route records the commands point at live as long as any copy
// of the list. Appending to a list whose contents are shared first gives it its own copy.
//
// Port and output arguments count from 0. The caller guarantees what the commands do not check: the
// ports, outputs and target exist, every delay is below its ring's capacity, and a delayed ring is
// written earlier in the same sample.
class SynthCommandList
{
public:
    // A modulation output as a route reads it: now (delay 0), from the source's history ring
    // `delay` writes ago, or from the tap of the source's history write, when that write taps the
    // output at this delay and runs before the route in every sample.
    struct ModulationRead
    {
        SynthUnitBase* unit = nullptr;
        int output = 0;
        int delay = 0;
        ModulationHistoryWrite* tap = nullptr;
    };

    // Appends the receiver's command-table entry at index, unless the entry is null.
    void addUnitCommand (SynthCommandReceiver& receiver, int index);

    // Appends the unit's process command, unless it is null. Where the command before it is the
    // process of the same function (of one or more units), the two become one command that runs the
    // processes in the same order, so that a row of units of one type costs one step of the walk.
    void addUnitProcess (SynthUnitBase& unit);

    // Builder side: the commands from blockStarts[0] to the end are the blocks of units[0..n) in
    // turn, unit i's block starting at blockStarts[i], and no unit reads another's ports. Reorders
    // them into every block's commands before its process, then one command for all the processes
    // (and their clamps), then every block's commands after its process, each part in block order.
    // Leaves the list as it is unless each block holds exactly one process command of its unit, all
    // of one function with a group form.
    void groupProcesses (std::span<const size_t> blockStarts, std::span<SynthUnitBase* const> units);

    // Appends a unit-level function of SynthCommandFunctions, with the unit as its instance data.
    void addUnitFunction (SynthCommandFunction function, SynthUnitBase& unit);

    // Adds source output port into destination input port; a positive delay reads the source's
    // history ring of that port instead of its current output.
    void addAudioRoute (SynthUnitBase& source, int sourcePort, SynthUnitBase& destination, int destinationPort, int delaySamples);

    // The same, and the destination's input peak follows the source's output peak.
    void addAudioRouteWithPeaks (SynthUnitBase& source, int sourcePort, SynthUnitBase& destination, int destinationPort, int delaySamples);

    // Adds a modulation output, times the amount when there is one, into modulation target
    // targetIndex of targetUnit. The amount is read at every run, so a changed assignment amount
    // takes effect without a rebuild.
    void addModulationRoute (SynthUnitBase& source, int sourceOutput, SynthUnitBase& targetUnit, int targetIndex,
                             const CommittedValue<float>* amount, int delay);

    // The product of two modulation outputs (times the amount) into a target. A single delayed
    // source always comes first; the sum is the same either way.
    void addDualModulationRoute (SynthUnitBase& source1, int output1, SynthUnitBase& source2, int output2,
                                 SynthUnitBase& targetUnit, int targetIndex, const CommittedValue<float>* amount,
                                 int delay1, int delay2);

    // The history write of the unit's first numOutputs (1..4) modulation outputs with their taps
    // (each tap delay below its ring's capacity). Routes later in this list, or in a list that runs
    // after it, may read its taps.
    ModulationHistoryWrite& addModulationHistoryWrite (SynthUnitBase& unit, int numOutputs,
                                                       const std::array<std::int32_t, 4>& tapDelays);

    // addModulationRoute and addDualModulationRoute for reads that may be tapped; the list keeps
    // the tapped writes alive. A tapped first read stays a ring read while the second is one, so
    // the factors keep their order.
    void addModulationRoute (const ModulationRead& source, SynthUnitBase& targetUnit, int targetIndex,
                             const CommittedValue<float>* amount);
    void addDualModulationRoute (ModulationRead first, ModulationRead second, SynthUnitBase& targetUnit, int targetIndex,
                                 const CommittedValue<float>* amount);

    // Builder side, once the list is complete: folds each run of up to
    // AudioRoutesThenCommand::maxRoutes plain audio routes (no delay, no peaks) into the command
    // that follows it. Every addition and command runs in the same order as before.
    void fuseAudioRoutesIntoNextCommand();

    // The same for runs of up to ModulationRoutesThenCommand::maxRoutes modulation routes of one
    // kind (their factors and amount); a folded run of dual routes with an amount then takes in a
    // folded run of single ones after it. Then the plain audio routes, which may fold into a folded
    // modulation run; last, each tapping history write takes in the command after it.
    void fuseRoutesIntoNextCommand();

    // Empties this handle; contents still shared by other copies stay as they are.
    void clear() noexcept { contents = nullptr; }

    bool isEmpty() const noexcept { return contents == nullptr || contents->commands.empty(); }
    int size() const noexcept { return contents != nullptr ? (int) contents->commands.size() : 0; }
    std::span<const SynthCommand> getCommands() const noexcept;

    // Audio thread: calls every command in order with zeroed scratch memory as args.
    void run() const noexcept
    {
        if (contents == nullptr)
            return;

        const auto* command = contents->commands.data();
        const auto* const end = command + contents->commands.size();

        // Four calls per step of the walk: its count and compare cost a share of every command.
        for (; end - command >= 4; command += 4)
        {
            command[0].function (command[0].instanceData, scratch.data());
            command[1].function (command[1].instanceData, scratch.data());
            command[2].function (command[2].instanceData, scratch.data());
            command[3].function (command[3].instanceData, scratch.data());
        }

        for (; command != end; ++command)
            command->function (command->instanceData, scratch.data());
    }

    // Whether both handles share the same contents.
    bool sharesContentsWith (const SynthCommandList& other) const noexcept { return contents == other.contents; }

private:
    struct Contents : juce::ReferenceCountedObject
    {
        std::vector<SynthCommand> commands;
        juce::ReferenceCountedArray<SynthCommandFunctions::RouteRecord> records;
    };

    Contents& ownContents();
    void keepTapAlive (const ModulationRead& read);
    void append (SynthCommandFunction function, void* instanceData);

    template <typename Record, typename... Args>
    void appendRoute (Args&&... args);

    juce::ReferenceCountedObjectPtr<Contents> contents;

    alignas (std::max_align_t) static constexpr std::array<std::byte, 64> scratch {};
};
} // namespace tarvex
