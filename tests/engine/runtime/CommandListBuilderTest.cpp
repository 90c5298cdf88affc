#include "BuilderFixtures.h"

#include "datamodel/PortConnection.h"
#include "runtime/ClampedProcessCommands.h"
#include "runtime/CommandListBuilder.h"
#include "runtime/GraphCompiler.h"
#include "runtime/ModulationHistoryWrite.h"
#include "runtime/SynthAudioBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace tarvex::test
{
namespace
{
    using namespace SynthCommandFunctions;
    constexpr int gainLin = 1500;

    struct Lists : GraphFixture
    {
        explicit Lists (int voices = 1)
        {
            working.voices = voices;
        }

        // Registers and compiles; the test may then adjust the graph before generate.
        bool compile()
        {
            if (! registerUnits() || ! GraphCompiler (working, staged, record).compileGraph())
                return false;

            createInstances();
            return true;
        }

        bool generate() { return builder.build(); }

        CommandListBuilder builder { working, staged, record };
    };

    // The position of a command in a list, -1 when it is not there.
    int find (const SynthCommandList& list, SynthCommandFunction function, const void* instanceData)
    {
        const auto commands = list.getCommands();

        for (size_t i = 0; i < commands.size(); ++i)
            if (commands[i].function == function && commands[i].instanceData == instanceData)
                return (int) i;

        return -1;
    }

    int find (const SynthCommandList& list, SynthCommandReceiver& receiver, int index)
    {
        return find (list, receiver.commands[(size_t) index], receiver.getInstanceData());
    }

    template <typename Route>
    const Route* routeAt (const SynthCommandList& list, int position)
    {
        const auto commands = list.getCommands();

        if (position < 0 || position >= (int) commands.size() || commands[(size_t) position].function != &Route::run)
            return nullptr;

        return static_cast<const Route*> (commands[(size_t) position].instanceData);
    }
} // namespace

TEST (CommandListBuilder, OneHistoryWriteCoversTheHighestDelayedOutput)
{
    Lists l;
    auto& device = l.addDevice (gainLin, 0, 0);
    auto* source = l.addSource (SourceType::macro);
    ASSERT_TRUE (l.compile());

    device.buildRecord.hasDelayedAudioOutputs = true;
    device.buildRecord.audioPortDelays = { 1, 0, 3, 4, 5, 6, 7, 800 };
    source->buildRecord.hasDelayedModulationOutputs = true;
    source->buildRecord.modulationOutputDelays = { 0, 0, 12, 0 }; // only at index 2
    ASSERT_TRUE (l.generate());

    // The device runs per voice, the macro source in the shared list; each writes right after
    // its own process.
    auto& deviceInstance = probeOf (device);
    const auto& voiceList = l.staged.voiceStates[0].perSampleList;
    EXPECT_EQ (find (voiceList, writeAudioHistory (8), &deviceInstance), find (voiceList, deviceInstance, CommandIndex::process) + 2);

    auto& sourceInstance = probeOf (*source);
    const auto& sharedList = l.staged.perSampleList;
    EXPECT_EQ (find (sharedList, writeModulationHistory (3), &sourceInstance), find (sharedList, sourceInstance, CommandIndex::process) + 1);
    EXPECT_EQ (find (sharedList, writeAudioHistory (1), &sourceInstance), -1);
}

TEST (CommandListBuilder, DelayedModulationReadsTheTapOfTheWriteInTheListOfItsKind)
{
    Lists l (2);
    auto* follower = l.addSource (SourceType::envelopeFollower);
    auto* macro = l.addSource (SourceType::macro);
    l.assign (*macro, *follower->input);
    ASSERT_TRUE (l.compile());

    // Compensation as a latency upstream of the target would ask for: the route reads 12 samples late.
    for (auto& edge : l.record.edges)
        if (edge.kind == GraphEdge::modulation && edge.source == macro)
            edge.delay = 12.0;

    macro->buildRecord.hasDelayedModulationOutputs = true;
    macro->buildRecord.modulationOutputDelays = { 12, 0, 0, 0 };
    ASSERT_TRUE (l.generate());

    auto& macroInstance = probeOf (*macro);
    const auto* targetSum = &probeOf (*follower).targets[0]->modulationSum;

    const auto writeIn = [&] (const SynthCommandList& list) -> const ModulationHistoryWrite*
    {
        for (const auto& command : list.getCommands())
            for (const bool thenNext : { false, true })
                if (command.function == ModulationHistoryWrite::forOutputs (1, thenNext))
                    if (const auto* write = static_cast<const ModulationHistoryWrite*> (command.instanceData); write->unit == &macroInstance)
                        return write;

        return nullptr;
    };

    // The factor the route into the follower's target reads, alone or folded into the command after it.
    const auto readBy = [targetSum] (const SynthCommandList& list) -> const float*
    {
        using Folded = ModulationRoutesThenCommand<Direct, Amount>;

        for (const auto& command : list.getCommands())
        {
            if (command.function == &RouteModulation::InstanceDataSingleAmt::run)
                if (const auto& route = *static_cast<const RouteModulation::InstanceDataSingleAmt*> (command.instanceData); route.targetSum == targetSum)
                    return std::get<0> (route.factors).value;

            if (command.function == Folded::forRoutes (1))
                if (const auto& run = *static_cast<const Folded*> (command.instanceData); run.routes[0].targetSum == targetSum)
                    return std::get<0> (run.routes[0].factors).value;
        }

        return nullptr;
    };

    for (const bool metered : { true, false })
    {
        SCOPED_TRACE (metered ? "metered" : "unmetered");
        const auto& shared = metered ? l.staged.perSampleList : l.staged.unmeteredPerSampleList;
        const auto* write = writeIn (shared);
        ASSERT_NE (write, nullptr);
        EXPECT_EQ (write->tapDelays[0], 12);

        for (const auto& voice : l.staged.voiceStates)
        {
            if (! voice.perSampleList.isEmpty())
            {
                EXPECT_EQ (readBy (metered ? voice.perSampleList : voice.unmeteredPerSampleList), &write->taps[0]);
            }
        }
    }
}

TEST (CommandListBuilder, VoicesSumIntoSharedUnitsAfterTheirOwnUnitAndReadSharedOnes)
{
    Lists l (2);
    auto& device = l.addDevice (gainLin, 0, 0);
    device.inputs[0] = PortConnection::main;
    device.outputs[0] = PortConnection::main;
    ASSERT_TRUE (l.compile());
    ASSERT_TRUE (l.generate());

    auto& stereoIn = *l.working.stereoInBus->getRuntimeInstance (0);
    auto& stereoOut = *l.working.stereoOutBus->getRuntimeInstance (0);

    for (int v = 0; v < 2; ++v)
    {
        const auto& list = l.staged.voiceStates[(size_t) v].perSampleList;
        auto& instance = probeOf (device, v);

        // In: the shared input bus's instance 0 feeds this voice's device, before it runs.
        const int process = find (list, instance, CommandIndex::process);
        const auto* in = routeAt<RouteUnitAudioOutputs::InstanceData> (list, process - 1);
        ASSERT_NE (in, nullptr) << v;
        EXPECT_EQ (in->source.left, &stereoIn.outputLeft[0]);
        EXPECT_EQ (in->destinationLeft, &instance.inputLeft[0]);

        // Out: right after the device's process and its clamp-and-peak command.
        EXPECT_EQ (find (list, clampAndTrackOutputPeaks (1), &instance), process + 1);
        const auto* out = routeAt<RouteUnitAudioOutputs::InstanceData> (list, process + 2);
        ASSERT_NE (out, nullptr) << v;
        EXPECT_EQ (out->source.left, &instance.outputLeft[0]);
        EXPECT_EQ (out->destinationLeft, &stereoOut.inputLeft[0]);
    }

    // The shared list holds the buses and the dry path, and none of the voices' routes.
    EXPECT_EQ (find (l.staged.perSampleList, stereoOut, CommandIndex::process) >= 0, true);
    EXPECT_EQ (static_cast<SynthUnitBase*> (l.staged.voiceStates[1].gainBus), l.working.voiceMainBus->getRuntimeInstance (1));
    EXPECT_TRUE (l.staged.voiceStates[2].perSampleList.isEmpty());
}

// A shared unit that an earlier shared unit pulls in as its predecessor runs once per sample:
// here a macro that modulates the follower listed before it, and the input bus the follower hears.
TEST (CommandListBuilder, ASharedUnitPulledInByAnEarlierOneRunsOncePerSample)
{
    Lists l;
    auto* follower = l.addSource (SourceType::envelopeFollower);
    follower->inputs[0] = PortConnection::main;
    auto* macro = l.addSource (SourceType::macro);
    l.assign (*macro, *follower->input);
    auto& device = l.addDevice (gainLin, 0, 0);
    device.inputs[0] = PortConnection::main;
    device.outputs[0] = PortConnection::main;
    ASSERT_TRUE (l.compile());
    ASSERT_TRUE (l.generate());

    // Process commands of the unit, alone, fused with its clamp, or in a row of its kind.
    const auto runsOf = [] (const SynthCommandList& list, SynthUnitBase& unit)
    {
        const auto& table = *unit.clampedProcessCommands;
        int runs = 0;

        for (const auto& command : list.getCommands())
        {
            const auto isOneOf = [&command] (const auto& functions)
            {
                return std::find (functions.begin(), functions.end(), command.function) != functions.end();
            };

            if (command.instanceData == &unit && (command.function == table.process || isOneOf (table.processAndClamp)))
                ++runs;
            else if (isOneOf (table.processEach))
            {
                const auto& row = *static_cast<const ProcessEachRecord*> (command.instanceData);
                runs += (int) std::count (row.units.begin(), row.units.begin() + row.numUnits, &unit);
            }
        }

        return runs;
    };

    // The metered list: the unmetered one has the same commands, some folded into routes.
    for (auto* unit : std::initializer_list<DataModelUnitBase*> { macro, follower, l.working.stereoInBus, l.working.stereoOutBus })
        EXPECT_EQ (runsOf (l.staged.perSampleList, *unit->getRuntimeInstance (0)), 1) << unit->getTypeName();
}

TEST (CommandListBuilder, TargetsOfSharedUnitsRunInTheFirstVoiceEverySampleOnlyWhenModulated)
{
    for (const bool modulated : { false, true })
    {
        Lists l (2);
        auto* follower = l.addSource (SourceType::envelopeFollower);
        auto* macro = l.addSource (SourceType::macro);

        if (modulated)
            l.assign (*macro, *follower->input);

        ASSERT_TRUE (l.compile());
        ASSERT_TRUE (l.generate());

        auto& target = *probeOf (*follower).targets[0];
        const auto& voice0 = l.staged.voiceStates[0];
        EXPECT_EQ (find (voice0.perSampleList, target, CommandIndex::process) >= 0, modulated);
        EXPECT_EQ (find (voice0.blockUpdateList, target, CommandIndex::process) >= 0, ! modulated);
        EXPECT_EQ (find (voice0.publishList, target, CommandIndex::publish) >= 0, modulated);
        EXPECT_EQ (find (l.staged.voiceStates[1].perSampleList, target, CommandIndex::process), -1);

        // Modulation routes run in every voice's list, also between shared units.
        for (const auto& voice : { voice0, l.staged.voiceStates[1] })
        {
            const auto commands = voice.perSampleList.getCommands();
            const auto routes = std::count_if (commands.begin(), commands.end(), [&target] (const SynthCommand& command)
            {
                return command.function == &RouteModulation::InstanceDataSingleAmt::run
                    && static_cast<const RouteModulation::InstanceDataSingleAmt*> (command.instanceData)->targetSum == &target.modulationSum;
            });

            EXPECT_EQ (routes, modulated ? 1 : 0);
        }
    }
}

// The list run while no meter is read: the same commands in the same order, but each clamping
// unit's process and clamp fused into one command, the plain audio routes folded into the command
// after them, and no port peaks, neither at the units nor along the routes between them.
TEST (CommandListBuilder, TheUnmeteredListFusesEachClampAndTracksNoPeaks)
{
    // The list with every folded run of routes spelled out again as one entry per route.
    const auto unfold = [] (const SynthCommandList& list)
    {
        std::vector<SynthCommand> commands;

        for (const auto& command : list.getCommands())
        {
            bool isFold = false;
            for (int n = 1; n <= AudioRoutesThenCommand::maxRoutes; ++n)
                isFold = isFold || command.function == AudioRoutesThenCommand::forRoutes (n);

            if (isFold)
            {
                const auto* fused = static_cast<const AudioRoutesThenCommand*> (command.instanceData);
                commands.insert (commands.end(), (size_t) fused->numRoutes, SynthCommand { &RouteUnitAudioOutputs::InstanceData::run, nullptr });
                commands.push_back (fused->next);
            }
            else
            {
                commands.push_back (command);
            }
        }

        return commands;
    };

    const auto count = [] (const std::vector<SynthCommand>& commands, SynthCommandFunction function)
    {
        return std::count_if (commands.begin(), commands.end(), [function] (const SynthCommand& c) { return c.function == function; });
    };

    const auto position = [] (const std::vector<SynthCommand>& commands, SynthCommandFunction function, const void* data)
    {
        const auto found = std::find_if (commands.begin(), commands.end(), [&] (const SynthCommand& c) { return c.function == function && c.instanceData == data; });
        return found != commands.end() ? (int) (found - commands.begin()) : -1;
    };

    for (const int voices : { 1, 2 })
    {
        SCOPED_TRACE (voices);
        Lists l (voices);
        auto& upper = l.addDevice (gainLin, 0, 0);
        auto& lower = l.addDevice (gainLin, 1, 0);
        upper.inputs[0] = PortConnection::main;
        lower.outputs[0] = PortConnection::main;
        ASSERT_TRUE (l.compile());
        ASSERT_TRUE (l.generate());

        for (int v = 0; v < voices; ++v)
        {
            const auto metered = unfold (l.staged.voiceStates[(size_t) v].perSampleList);
            const auto unmetered = unfold (l.staged.voiceStates[(size_t) v].unmeteredPerSampleList);
            ASSERT_EQ (unmetered.size(), metered.size() - 2);
            EXPECT_LT (l.staged.voiceStates[(size_t) v].unmeteredPerSampleList.size(), (int) unmetered.size());

            const auto withPeaks = &RouteUnitAudioOutputsAndPeaks::InstanceData::run;
            const auto plain = &RouteUnitAudioOutputs::InstanceData::run;
            EXPECT_EQ (count (metered, withPeaks), 1);
            EXPECT_EQ (count (unmetered, withPeaks), 0);
            EXPECT_EQ (count (unmetered, plain), count (metered, plain) + 1);

            for (auto* device : { &upper, &lower })
            {
                auto& instance = probeOf (*device, v);
                ASSERT_NE (instance.clampedProcessCommands, nullptr);
                const auto process = instance.commands[CommandIndex::process];
                EXPECT_GE (position (unmetered, instance.clampedProcessCommands->forPorts (1), &instance), 0);
                EXPECT_EQ (position (unmetered, process, &instance), -1);
                EXPECT_EQ (position (unmetered, clampAndTrackOutputPeaks (1), &instance), -1);
                EXPECT_EQ (position (metered, clampAndTrackOutputPeaks (1), &instance), position (metered, process, &instance) + 1);
            }
        }

        // The buses' commands, in the shared lists, are the same in both.
        EXPECT_EQ (unfold (l.staged.unmeteredPerSampleList).size(), unfold (l.staged.perSampleList).size());
    }
}

// Units of a class that may run in groups, side by side and unconnected, run their processes as
// one command in each voice's lists, after the input routes of all of them; a unit below one of
// them, which that one feeds, stays out of the group and runs after it.
TEST (CommandListBuilder, UnconnectedUnitsOfAGroupingClassRunTheirProcessesAsOneCommand)
{
    // The position of the command of this function, or of a folded run of audio routes whose next
    // command it is, and its record.
    const auto findGroup = [] (const SynthCommandList& list, SynthCommandFunction function) -> std::pair<int, const ProcessEachRecord*>
    {
        const auto commands = list.getCommands();

        for (size_t i = 0; i < commands.size(); ++i)
        {
            auto command = commands[i];

            for (int n = 1; n <= AudioRoutesThenCommand::maxRoutes; ++n)
                if (command.function == AudioRoutesThenCommand::forRoutes (n))
                    command = static_cast<const AudioRoutesThenCommand*> (command.instanceData)->next;

            if (command.function == function)
                return { (int) i, static_cast<const ProcessEachRecord*> (command.instanceData) };
        }

        return { -1, nullptr };
    };

    for (const int voices : { 1, 2 })
    {
        SCOPED_TRACE (voices);
        Lists l (voices);
        std::array<GridDevice*, 3> side {};

        for (int c = 0; c < 3; ++c)
        {
            side[(size_t) c] = &l.addDevice (gainLin, 0, c);
            side[(size_t) c]->groupsProcesses = true;
            side[(size_t) c]->inputs[0] = PortConnection::main;
            if (c > 0)
                side[(size_t) c]->outputs[0] = PortConnection::main;
        }

        auto& below = l.addDevice (gainLin, 1, 0);
        below.groupsProcesses = true;
        below.outputs[0] = PortConnection::main;
        ASSERT_TRUE (l.compile());

        // A member with a history write keeps it after its process, now after the group's.
        side[1]->buildRecord.hasDelayedAudioOutputs = true;
        side[1]->buildRecord.audioPortDelays = { 2, 0, 0, 0, 0, 0, 0, 0 };
        ASSERT_TRUE (l.generate());

        for (int v = 0; v < voices; ++v)
        {
            const auto* table = probeOf (below, v).clampedProcessCommands;
            ASSERT_NE (table, nullptr);
            ASSERT_TRUE (table->processesInGroups);

            const auto& metered = l.staged.voiceStates[(size_t) v].perSampleList;
            const auto& unmetered = l.staged.voiceStates[(size_t) v].unmeteredPerSampleList;
            const auto& lower = probeOf (below, v);

            for (const auto& [list, groupFunction, lowerFunction] :
                 { std::tuple { &metered, table->processEach[2], table->process },
                   std::tuple { &unmetered, table->processEachAndClamp[0][2], table->forPorts (1) } })
            {
                const auto [at, record] = findGroup (*list, groupFunction);
                ASSERT_GE (at, 0);
                ASSERT_EQ (record->numUnits, 3);

                for (auto* device : side)
                    EXPECT_NE (std::find (record->units.begin(), record->units.begin() + 3, &probeOf (*device, v)), record->units.begin() + 3);

                const auto [lowerAt, lowerData] = findGroup (*list, lowerFunction);
                EXPECT_EQ ((const void*) lowerData, (const void*) &lower);
                EXPECT_GT (lowerAt, at);
            }

            // In the list that keeps every route apart: each input route of the group runs before
            // it, and the history write after it.
            const auto at = findGroup (metered, table->processEach[2]).first;
            EXPECT_GT (find (metered, writeAudioHistory (1), &probeOf (*side[1], v)), at);

            const auto commands = metered.getCommands();

            for (auto* device : side)
            {
                const auto& instance = probeOf (*device, v);
                const auto route = std::find_if (commands.begin(), commands.end(), [&instance] (const SynthCommand& c)
                {
                    using WithPeaks = RouteUnitAudioOutputsAndPeaks::InstanceData;
                    using Plain = RouteUnitAudioOutputs::InstanceData;
                    return (c.function == &WithPeaks::run && static_cast<const WithPeaks*> (c.instanceData)->destinationLeft == &instance.inputLeft[0])
                           || (c.function == &Plain::run && static_cast<const Plain*> (c.instanceData)->destinationLeft == &instance.inputLeft[0]);
                });
                ASSERT_NE (route, commands.end());
                EXPECT_LT (route - commands.begin(), at);
            }
        }
    }
}

// A unit whose process entry was replaced after construction keeps it, with the clamp after it.
TEST (CommandListBuilder, TheUnmeteredListKeepsAReplacedProcessEntry)
{
    Lists l;
    auto& device = l.addDevice (gainLin, 0, 0);
    ASSERT_TRUE (l.compile());
    auto& instance = probeOf (device);
    instance.commands[CommandIndex::process] = [] (void*, const void*) {};
    ASSERT_TRUE (l.generate());

    const auto& list = l.staged.voiceStates[0].unmeteredPerSampleList;
    const int process = find (list, instance, CommandIndex::process);
    ASSERT_GE (process, 0);
    EXPECT_EQ (find (list, clampOutputs (1), &instance), process + 1);
}

TEST (CommandListBuilder, AClampingUnitWithoutProcessGetsNoProcessCommands)
{
    Lists l;
    auto& device = l.addDevice (gainLin, 0, 0);
    ASSERT_TRUE (l.compile());
    auto& instance = probeOf (device);
    instance.commands[CommandIndex::process] = nullptr;
    ASSERT_TRUE (l.generate());

    for (const auto* list : { &l.staged.voiceStates[0].perSampleList, &l.staged.voiceStates[0].unmeteredPerSampleList })
    {
        EXPECT_EQ (find (*list, clampAndTrackOutputPeaks (1), &instance), -1);
        EXPECT_EQ (find (*list, clampOutputs (1), &instance), -1);
        EXPECT_EQ (find (*list, instance.clampedProcessCommands->forPorts (1), &instance), -1);
    }
}

// Note and tempo events reach each unit in the lists of its own delay group: those of its voice
// for per-voice units, the shared tempo list for shared ones.
TEST (CommandListBuilder, NoteAndTempoEventListsFollowTheDelayGroups)
{
    struct Listening : GridDevice
    {
        bool receivesNoteOn() const override { return true; }
        bool receivesNoteOff() const override { return true; }
        bool receivesKey() const override { return true; }
        bool receivesTempo() const override { return true; }
    };

    struct TempoSource : ProbeSource
    {
        TempoSource() : ProbeSource (SourceType::macro) {}
        bool receivesTempo() const override { return true; }
    };

    Lists l (2);
    l.working.latencyCompensationMode = 2;

    // The latent device delays the listener below it into delay group 1; the one beside it stays
    // in group 0.
    auto& latent = l.addDevice (gainLin, 0, 0);
    auto* early = new Listening();
    auto* late = new Listening();
    l.working.devices.emplace_back (early);
    l.working.devices.emplace_back (late);
    early->place (0, 1);
    late->place (1, 0);
    latent.latencySamples = 100.0;
    latent.inputs[0] = early->inputs[0] = PortConnection::main;
    auto* tempo = new TempoSource();
    l.working.modulationSources.emplace_back (tempo);
    ASSERT_TRUE (tempo->isSharedAcrossVoices());
    ASSERT_FALSE (late->isSharedAcrossVoices());

    ASSERT_TRUE (l.compile());
    ASSERT_TRUE (l.generate());
    ASSERT_EQ (l.staged.delayGroups, (std::vector<int> { 0, 100 }));
    ASSERT_EQ (late->buildRecord.delayGroup, 1);
    ASSERT_EQ (early->buildRecord.delayGroup, 0);

    for (int v = 0; v < 2; ++v)
    {
        SCOPED_TRACE (v);
        const auto& voice = l.staged.voiceStates[(size_t) v];

        for (const auto& [lists, command] : { std::pair { &voice.triggerLists, (int) CommandIndex::noteOn },
                                              { &voice.noteOffLists, (int) CommandIndex::noteOff },
                                              { &voice.keyLists, (int) CommandIndex::updateKey },
                                              { &voice.tempoLists, (int) CommandIndex::updateTempo } })
        {
            ASSERT_EQ (lists->size(), 2u);
            EXPECT_GE (find ((*lists)[0], probeOf (*early, v), command), 0) << command;
            EXPECT_EQ (find ((*lists)[1], probeOf (*early, v), command), -1) << command;
            EXPECT_GE (find ((*lists)[1], probeOf (*late, v), command), 0) << command;
            EXPECT_EQ (find ((*lists)[0], probeOf (*late, v), command), -1) << command;
            EXPECT_EQ (find ((*lists)[0], probeOf (latent, v), command), -1) << command; // it asks for no events
        }

        for (const auto& list : voice.tempoLists)
            EXPECT_EQ (find (list, probeOf (*tempo), CommandIndex::updateTempo), -1);
    }

    ASSERT_EQ (l.staged.tempoLists.size(), 2u);
    EXPECT_GE (find (l.staged.tempoLists[0], probeOf (*tempo), CommandIndex::updateTempo), 0);
    EXPECT_EQ (find (l.staged.tempoLists[1], probeOf (*tempo), CommandIndex::updateTempo), -1);
}

TEST (CommandListBuilder, ResetAndVoiceStartListsFollowResettableState)
{
    Lists l (2);
    auto& device = l.addDevice (gainLin, 0, 0);
    ASSERT_TRUE (l.compile());
    ASSERT_TRUE (l.generate());

    for (int v = 0; v < 2; ++v)
    {
        auto& instance = probeOf (device, v);
        const auto& voice = l.staged.voiceStates[(size_t) v];
        ASSERT_EQ (voice.voiceStartLists.size(), 1u);
        EXPECT_EQ (find (voice.voiceStartLists[0], instance, CommandIndex::resetState), find (voice.voiceStartLists[0], instance, CommandIndex::clearIo) + 1);
        EXPECT_EQ (find (voice.resetList, instance, CommandIndex::initialise), find (voice.resetList, instance, CommandIndex::clearIo) + 1);
    }

    // Buses keep no state: only their I/O is cleared.
    auto& stereoOut = *l.working.stereoOutBus->getRuntimeInstance (0);
    EXPECT_GE (find (l.staged.resetList, stereoOut, CommandIndex::clearIo), 0);
    EXPECT_EQ (find (l.staged.resetList, stereoOut, CommandIndex::initialise), -1);

    // A voice count beyond the voice records fails.
    l.working.voices = 5;
    EXPECT_FALSE (l.generate());
}
} // namespace tarvex::test
