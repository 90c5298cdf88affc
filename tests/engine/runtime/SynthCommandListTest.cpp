/*
 * Exercises SynthCommandList, which holds commands, each a function plus the instance data of a
 * unit or modulation target, and runs them in order. The tests build lists through its builders
 * (audio and modulation routes, unit functions and commands, history writes) and check which
 * specialised run function each builder picks and what running the list adds. The later tests
 * check the list's rewrites: grouping processes, folding routes into the next command, and reading
 * taps instead of rings. For every input tried, each rewrite must give the same sums in the same
 * order as the unrewritten list. The shared Routes fixture fills history rings with known samples,
 * so every delayed read has a worked value.
 */
#include "runtime/ClampedProcessCommands.h"
#include "runtime/ModulationHistoryWrite.h"
#include "runtime/SynthCommandList.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tarvex::test
{
namespace
{
    using namespace SynthCommandFunctions;
    using namespace SynthCommandFunctions::RouteModulation;

    constexpr int ringLength = 15; // capacity 16
    // Ten writes fill fewer slots than the ring holds, so nothing wraps here: the newest write is
    // 10, a delay of d reads 10 - d, delay 3 gives 7 and delay 9 gives 1, the oldest write.
    constexpr int numWrites = 10;

    // Two sources whose history rings hold numWrites known samples, and a destination with one
    // modulation target. Source write n (1-based) stores n on audio port 2 (and -n on the right) and
    // on modulation output 2; the second source stores 100 + n on modulation output 1. The current
    // outputs equal the newest writes.
    struct Routes
    {
        // Resizes every audio ring of both sources to two channels and every modulation ring to
        // one, then runs three history writes ten times to fill them.
        Routes()
        {
            // The second source gets full rings as well, though only its first modulation output
            // is ever written.
            for (auto* unit : { &source, &second })
            {
                for (auto& ring : unit->audioHistory)
                    ring.resize (ringLength, 2, false);
                for (auto& ring : unit->modulationHistory)
                    ring.resize (ringLength, 1, false);
            }

            // The write list is local: only the ring contents and current outputs outlive the
            // constructor, so each test starts with an empty list of its own.
            SynthCommandList writes;
            writes.addUnitFunction (writeAudioHistory (2), source);
            writes.addUnitFunction (writeModulationHistory (2), source);
            writes.addUnitFunction (writeModulationHistory (1), second);

            // After the loop each current output holds the values of write 10, so undelayed reads
            // see 10 (audio and first source) and 110 (second source).
            for (int n = 1; n <= numWrites; ++n)
            {
                // writeAudioHistory (2) records rings 0 and 1, so ring 1 stores these values while
                // ring 0 stores the zeros of port 0.
                source.outputLeft[1] = (float) n;
                source.outputRight[1] = (float) -n;
                source.modulationOutputs[1] = (float) n;
                // writeModulationHistory (1) records only ring 0, which is the one the dual routes
                // read from this unit: delay 2 reads 100 + 8 = 108.
                second.modulationOutputs[0] = (float) (100 + n);
                writes.run();
            }
        }

        // The destination has no rings: every read in these tests comes from the two sources.
        SynthUnitBase source, second, destination;
        // Modulation target 0 of the destination; modulation routes to index 0 add into its
        // modulationSum.
        SynthModTargetBase target { &destination, 0 };
        // Routes given this amount scale what they read: 10 becomes 5, and a dual product of 1100
        // becomes 550.
        CommittedValue<float> amount { 0.5f };
    };

    // Tests compare this against a run entry point to learn which specialised command a builder
    // chose.
    SynthCommandFunction lastFunction (const SynthCommandList& list)
    {
        return list.getCommands().back().function;
    }
} // namespace

TEST (SynthCommandList, EveryRouteKindAddsWhatItReads)
{
    // One row per route kind: the builder call, the run function it must pick, and the value one
    // run adds.
    struct Case
    {
        const char* name;
        std::function<void (Routes&, SynthCommandList&)> add;
        SynthCommandFunction expectedFunction;
        float expected; // modulation: the target's sum; audio: the left input (the right is -left)
    };

    // Worked values: an undelayed read gives 10, delay 3 gives 7, delay 9 gives 1, and dual routes
    // multiply the two reads (10 * 110). When only the second read is delayed, the expected
    // one-delay function and the value 10 * 108 show the reads swapped so the delayed one goes
    // first.
    const Case cases[] {
        { "audio", [] (Routes& r, SynthCommandList& l) { l.addAudioRoute (r.source, 1, r.destination, 2, 0); },
          &RouteUnitAudioOutputs::InstanceData::run, 10.0f },
        { "audio delayed", [] (Routes& r, SynthCommandList& l) { l.addAudioRoute (r.source, 1, r.destination, 2, 3); },
          &RouteUnitAudioOutputsDelayed::InstanceData::run, 7.0f },
        { "audio with peaks", [] (Routes& r, SynthCommandList& l) { l.addAudioRouteWithPeaks (r.source, 1, r.destination, 2, 0); },
          &RouteUnitAudioOutputsAndPeaks::InstanceData::run, 10.0f },
        { "audio with peaks delayed", [] (Routes& r, SynthCommandList& l) { l.addAudioRouteWithPeaks (r.source, 1, r.destination, 2, 9); },
          &RouteUnitAudioOutputsAndPeaksDelayed::InstanceData::run, 1.0f },
        { "single", [] (Routes& r, SynthCommandList& l) { l.addModulationRoute (r.source, 1, r.destination, 0, nullptr, 0); },
          &InstanceDataSingle::run, 10.0f },
        { "single amount", [] (Routes& r, SynthCommandList& l) { l.addModulationRoute (r.source, 1, r.destination, 0, &r.amount, 0); },
          &InstanceDataSingleAmt::run, 5.0f },
        { "single delayed", [] (Routes& r, SynthCommandList& l) { l.addModulationRoute (r.source, 1, r.destination, 0, nullptr, 3); },
          &InstanceDataSingleDly::run, 7.0f },
        { "single delayed amount", [] (Routes& r, SynthCommandList& l) { l.addModulationRoute (r.source, 1, r.destination, 0, &r.amount, 3); },
          &InstanceDataSingleDlyAmt::run, 3.5f },
        { "dual", [] (Routes& r, SynthCommandList& l) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, 0, nullptr, 0, 0); },
          &InstanceDataDual::run, 10.0f * 110.0f },
        { "dual amount", [] (Routes& r, SynthCommandList& l) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, 0, &r.amount, 0, 0); },
          &InstanceDataDualAmt::run, 10.0f * 110.0f * 0.5f },
        { "dual first delayed", [] (Routes& r, SynthCommandList& l) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, 0, nullptr, 3, 0); },
          &InstanceDataDualDly1::run, 7.0f * 110.0f },
        { "dual first delayed amount", [] (Routes& r, SynthCommandList& l) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, 0, &r.amount, 3, 0); },
          &InstanceDataDualDly1Amt::run, 7.0f * 110.0f * 0.5f },
        { "dual only second delayed: swapped", [] (Routes& r, SynthCommandList& l) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, 0, nullptr, 0, 2); },
          &InstanceDataDualDly1::run, 10.0f * 108.0f },
        { "dual only second delayed amount: swapped", [] (Routes& r, SynthCommandList& l) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, 0, &r.amount, 0, 2); },
          &InstanceDataDualDly1Amt::run, 10.0f * 108.0f * 0.5f },
        { "dual both delayed", [] (Routes& r, SynthCommandList& l) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, 0, nullptr, 3, 2); },
          &InstanceDataDualDly2::run, 7.0f * 108.0f },
        { "dual both delayed amount", [] (Routes& r, SynthCommandList& l) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, 0, &r.amount, 3, 2); },
          &InstanceDataDualDly2Amt::run, 7.0f * 108.0f * 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh fixture per case, so every case reads the same ten writes.
        Routes routes;
        SynthCommandList list;
        c.add (routes, list);

        // Every builder adds exactly one command, whatever its kind.
        ASSERT_EQ (list.size(), 1);
        EXPECT_EQ (lastFunction (list), c.expectedFunction);

        // Routes add into what is there; they never overwrite.
        routes.destination.inputLeft[2] = 1.0f;
        // The right input starts at -1 because audio routes add minus the left value there, so it
        // must end at -1 - expected.
        routes.destination.inputRight[2] = -1.0f;
        routes.target.modulationSum = 1.0f;
        list.run();

        // rfind with position 0 only matches at the start, so this is a prefix test on the case
        // name.
        const bool isAudio = std::string (c.name).rfind ("audio", 0) == 0;

        if (isAudio)
        {
            EXPECT_FLOAT_EQ (routes.destination.inputLeft[2], 1.0f + c.expected);
            EXPECT_FLOAT_EQ (routes.destination.inputRight[2], -1.0f - c.expected);
            // An audio route must leave the modulation sum alone, and a modulation route the audio
            // inputs.
            EXPECT_FLOAT_EQ (routes.target.modulationSum, 1.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ (routes.target.modulationSum, 1.0f + c.expected);
            EXPECT_FLOAT_EQ (routes.destination.inputLeft[2], 1.0f);
        }
    }
}

TEST (SynthCommandList, AudioRoutesWithPeaksCarryTheLargerPeakToTheInput)
{
    // The peak must behave alike in the undelayed and delayed variants, so both are run.
    for (const int delay : { 0, 4 })
    {
        Routes routes;
        SynthCommandList list;
        list.addAudioRouteWithPeaks (routes.source, 1, routes.destination, 2, delay);

        routes.source.outputPeaks[1] = 0.7f;
        routes.destination.inputPeaks[2] = 0.3f;
        list.run();
        // The route keeps the larger of the source's output peak and the destination's input peak:
        // 0.7 beats 0.3.
        EXPECT_FLOAT_EQ (routes.destination.inputPeaks[2], 0.7f);

        routes.source.outputPeaks[1] = 0.1f;
        list.run();
        // With the source down to 0.1, the input keeps 0.7: the route takes the maximum and never
        // writes a smaller peak.
        EXPECT_FLOAT_EQ (routes.destination.inputPeaks[2], 0.7f);
        // Only input port 2 is touched; its neighbour stays at zero.
        EXPECT_FLOAT_EQ (routes.destination.inputPeaks[1], 0.0f);
    }
}

TEST (SynthCommandList, DelayedReadsFollowTheWritesAndAmountsAreReadLive)
{
    Routes routes;
    SynthCommandList write, read;
    write.addUnitFunction (writeModulationHistory (2), routes.source);
    // Delay 5 with amount 0.5, so every read should give 0.5 * (n - 5).
    read.addModulationRoute (routes.source, 1, routes.destination, 0, &routes.amount, 5);

    // A delay of d returns the sample written d writes before the newest, across the ring's wrap.
    for (int n = numWrites + 1; n <= 40; ++n)
    {
        routes.source.modulationOutputs[1] = (float) n;
        write.run();
        // Routes add into the sum, so it is cleared before each read.
        routes.target.modulationSum = 0.0f;
        read.run();
        ASSERT_FLOAT_EQ (routes.target.modulationSum, 0.5f * (float) (n - 5)) << n;
    }

    // A changed assignment amount takes effect at the next run, without a rebuild.
    routes.amount = -2.0f;
    routes.target.modulationSum = 0.0f;
    read.run();
    // The newest write is 40, so delay 5 reads 35, now scaled by -2: -70.
    EXPECT_FLOAT_EQ (routes.target.modulationSum, -2.0f * 35.0f);
}

TEST (SynthCommandList, ClampAndPeakFamiliesHandleExactlyTheirPorts)
{
    struct Family
    {
        const char* name;
        // Each family maps a port count to the command that handles that many ports.
        SynthCommandFunction (*variant) (int) noexcept;
        bool clamps, tracks;
    };

    const Family families[] {
        { "clampOutputs", &clampOutputs, true, false },
        { "trackOutputPeaks", &trackOutputPeaks, false, true },
        { "clampAndTrackOutputPeaks", &clampAndTrackOutputPeaks, true, true },
    };

    for (const auto& family : families)
    {
        // Counts 0, 7 and 8 fall outside the variants and check the fallback.
        for (int n = 0; n <= 8; ++n)
        {
            SCOPED_TRACE (std::string (family.name) + " " + std::to_string (n));
            SynthUnitBase unit;
            // Both values lie outside the +-16 the clamp leaves, so clamped ports show at once.
            unit.outputLeft.fill (20.0f);
            unit.outputRight.fill (-30.0f);

            SynthCommandList list;
            list.addUnitFunction (family.variant (n), unit);
            list.run();

            // Counts outside 1..6 get the 1-port variant.
            const int handled = n >= 1 && n <= numClampVariants ? n : 1;

            for (int k = 0; k < SynthUnitBase::numPorts; ++k)
            {
                // Example: n = 0 gives handled 1, so only port 0 is clamped or tracked and ports 1
                // onward keep 20 and -30.
                const bool inside = k < handled;
                EXPECT_EQ (unit.outputLeft[(size_t) k], inside && family.clamps ? 16.0f : 20.0f) << k;
                EXPECT_EQ (unit.outputRight[(size_t) k], inside && family.clamps ? -16.0f : -30.0f) << k;
                // Clamping first means the peak is 16, never 20 or 30.
                EXPECT_EQ (unit.outputPeaks[(size_t) k], inside && family.tracks ? (family.clamps ? 16.0f : 30.0f) : 0.0f) << k;
            }
        }
    }
}

// The fused process-and-clamp commands run the process first and then clamp exactly the ports the
// plain clamp would; a NaN output stays NaN, as with the plain clamp.
TEST (SynthCommandList, FusedProcessAndClampRunsTheProcessThenClampsItsPorts)
{
    // A process that puts every output out of range and a NaN on right port 0, so the fused clamp
    // has something to do on each port.
    struct WriteOutOfRange
    {
        static void run (void* data, const void*) noexcept
        {
            auto& unit = *static_cast<SynthUnitBase*> (data);
            unit.outputLeft.fill (20.0f);
            unit.outputRight.fill (-30.0f);
            unit.outputRight[0] = std::numeric_limits<float>::quiet_NaN();
        }
    };

    // The table is built from the process type; its plain process entry must be that type's run.
    const auto& fused = ClampedProcess<WriteOutOfRange>::commands;
    EXPECT_EQ (fused.process, &WriteOutOfRange::run);

    for (int n = 0; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        SynthUnitBase unit;
        SynthCommandList list;
        // forPorts gives the fused process-and-clamp command for that many ports, with the same
        // 1-port fallback as the plain clamps.
        list.addUnitFunction (fused.forPorts (n), unit);
        list.run();

        const int handled = n >= 1 && n <= numClampVariants ? n : 1;
        EXPECT_TRUE (std::isnan (unit.outputRight[0]));

        for (int k = 0; k < SynthUnitBase::numPorts; ++k)
        {
            const bool inside = k < handled;
            EXPECT_EQ (unit.outputLeft[(size_t) k], inside ? 16.0f : 20.0f) << k;
            // Right port 0 is skipped here because it holds the NaN checked above.
            if (k > 0)
            {
                EXPECT_EQ (unit.outputRight[(size_t) k], inside ? -16.0f : -30.0f) << k;
            }
            // The fused command clamps but tracks no peaks.
            EXPECT_EQ (unit.outputPeaks[(size_t) k], 0.0f) << k;
        }
    }
}

// Units of one process function added one after the other run as one command, in the order they
// were added: rows shorter and longer than a record's room, broken by another function, and a copy
// taken inside a row and extended apart from the original, which keeps its own row.
TEST (SynthCommandList, ARowOfOneProcessRunsAsOneCommandInTheSameOrder)
{
    // Static so that the capture-free run functions can log into it; it is cleared before each
    // list runs.
    static std::vector<const void*> calls;

    struct First
    {
        // First and Second have the same body but are distinct functions, so a unit of Second
        // breaks a row of First.
        static void run (void* data, const void*) { calls.push_back (data); }
    };
    struct Second
    {
        static void run (void* data, const void*) { calls.push_back (data); }
    };

    // addUnitProcess takes only the unit, so the process it adds comes from what this stores on
    // the unit.
    const auto install = [] (SynthUnitBase& unit, const ClampedProcessCommands& table)
    {
        unit.commands[CommandIndex::process] = table.process;
        unit.clampedProcessCommands = &table;
    };

    // Row lengths up to two full records plus one, so rows fill one, two and part of a third
    // record.
    for (int rowLength = 1; rowLength <= ProcessEachRecord::maxUnits * 2 + 1; ++rowLength)
    {
        SCOPED_TRACE (rowLength);
        // Units are held by pointer so their addresses stay fixed as the vector grows; the calls
        // log records those addresses.
        std::vector<std::unique_ptr<SynthUnitBase>> units;
        std::vector<const void*> expected, expectedCopy;
        SynthCommandList list, copy;

        const auto add = [&] (const ClampedProcessCommands& table, SynthCommandList& to, std::vector<const void*>& order)
        {
            auto& unit = *units.emplace_back (std::make_unique<SynthUnitBase>());
            install (unit, table);
            to.addUnitProcess (unit);
            order.push_back (&unit);
        };

        for (int n = 0; n < rowLength; ++n)
        {
            add (ClampedProcess<First>::commands, list, expected);

            // The copy is taken in the middle of the row: for a row of 5 it is taken after the
            // third unit.
            if (n == rowLength / 2)
            {
                // Assignment shares the list's contents; both are extended afterwards and must
                // keep apart.
                copy = list;
                expectedCopy = expected;
            }
        }

        // The list gets Second, breaking its row, then a First that starts a new one; the copy
        // extends its own row with First and ends with Second.
        add (ClampedProcess<Second>::commands, list, expected);
        add (ClampedProcess<First>::commands, list, expected);
        add (ClampedProcess<First>::commands, copy, expectedCopy);
        add (ClampedProcess<Second>::commands, copy, expectedCopy);

        // Ceiling division: a row of maxUnits + 1 units needs two commands, and Second and the
        // trailing First add one each.
        const int rowCommands = (rowLength + ProcessEachRecord::maxUnits - 1) / ProcessEachRecord::maxUnits;
        EXPECT_EQ (list.size(), rowCommands + 2);

        for (const auto& [l, order] : { std::pair { &list, &expected }, std::pair { &copy, &expectedCopy } })
        {
            calls.clear();
            l->run();
            EXPECT_EQ (calls, *order);
        }
    }
}

// Grouping units of a class that processes in groups: every block's commands before its process,
// then the processes (and clamps) as one command, then every block's commands after, each part in
// block order; any block that does not hold exactly one process of its unit, of the shared
// function, leaves the list as it was.
namespace
{
    // The calls log of the grouping test, one name per unit process or marker call.
    std::vector<std::string> groupCalls;

    // Units and markers log their name, "p" or "m" and the number in input port 7.
    std::string logName (void* data, const char* prefix)
    {
        std::string name (prefix);
        // Each unit and marker is told apart by the number stored in its input port 7.
        name += std::to_string ((int) static_cast<SynthUnitBase*> (data)->inputLeft[7]);
        return name;
    }

    struct GroupedProcess
    {
        // Read by ClampedProcess into the table's processesInGroups; PlainProcess lacks it, so its
        // table reports false.
        static constexpr bool processesInGroups = true;

        static void run (void* data, const void*)
        {
            auto& unit = *static_cast<SynthUnitBase*> (data);
            // 20 lies outside the clamp range, so clamped cases must show 16 afterwards.
            unit.outputLeft[0] = unit.outputRight[0] = 20.0f;
            groupCalls.push_back (logName (data, "p"));
        }
    };

    struct PlainProcess
    {
        static void run (void*, const void*) {}
    };
} // namespace

TEST (SynthCommandList, GroupedProcessesRunBetweenTheBlocksCommandsBeforeAndAfter)
{
    const auto& table = ClampedProcess<GroupedProcess>::commands;
    ASSERT_TRUE (table.processesInGroups);
    EXPECT_FALSE (ClampedProcess<PlainProcess>::commands.processesInGroups);

    // A capture-free lambda, so it converts to the plain function pointer a command holds.
    const SynthCommandFunction marker = [] (void* data, const void*) { groupCalls.push_back (logName (data, "m")); };

    struct Case
    {
        const char* name;
        bool clamped;           // the fused process-and-clamp commands rather than the plain ones
        int brokenBlock = -1;   // this block gets no process, or two with `duplicate`
        bool duplicate = false;
        bool mixed = false;     // the last block's process clamps another number of ports
        const char* expected;   // markers m0 (outside the group), m1/m2 around unit 1, m3/m4 around 2, ...
    };

    // With groups intact every process runs between the before-markers (odd) and the after-markers
    // (even). A missing or doubled process, or a last process with another port count, leaves the
    // order exactly as added.
    const Case cases[] {
        { "plain", false, -1, false, false, "m0 m1 m3 m5 p1 p2 p3 m2 m4 m6" },
        { "clamped", true, -1, false, false, "m0 m1 m3 m5 p1 p2 p3 m2 m4 m6" },
        { "a block without process", false, 1, false, false, "m0 m1 p1 m2 m3 m4 m5 p3 m6" },
        { "a block with two", false, 1, true, false, "m0 m1 p1 m2 m3 p2 p2 m4 m5 p3 m6" },
        { "mixed clamps", true, -1, false, true, "m0 m1 p1 m2 m3 p2 m4 m5 p3 m6" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Seven markers: m0 before all the blocks, then one before and one after each of the three
        // units.
        std::array<SynthUnitBase, 3> units;
        std::array<SynthUnitBase, 7> markers;
        std::array<SynthUnitBase*, 3> pointers {};
        std::vector<size_t> starts;
        SynthCommandList list;

        for (size_t m = 0; m < markers.size(); ++m)
            markers[m].inputLeft[7] = (float) m;

        list.addUnitFunction (marker, markers[0]);

        for (size_t i = 0; i < units.size(); ++i)
        {
            auto& unit = units[i];
            unit.commands[CommandIndex::process] = table.process;
            unit.clampedProcessCommands = &table;
            unit.inputLeft[7] = (float) (i + 1);
            pointers[i] = &unit;
            // Each start is the list size before a block's first command, so it marks where the
            // block begins for groupProcesses.
            starts.push_back ((size_t) list.size());

            list.addUnitFunction (marker, markers[i * 2 + 1]);
            // In the mixed case the last unit's fused process clamps 2 ports instead of 1, which
            // makes its function differ from the other blocks'.
            const auto process = c.clamped ? table.forPorts (c.mixed && i == 2 ? 2 : 1) : table.process;
            const bool broken = (int) i == c.brokenBlock;

            // A broken block gets no process, or with duplicate a second one.
            if (! broken || c.duplicate)
                list.addUnitFunction (process, unit);
            if (broken && c.duplicate)
                list.addUnitFunction (process, unit);

            list.addUnitFunction (marker, markers[i * 2 + 2]);
        }

        // Starts and pointers line up by index: block i begins at starts[i] and belongs to
        // pointers[i].
        list.groupProcesses (starts, pointers);
        groupCalls.clear();
        list.run();

        std::string order;
        for (const auto& call : groupCalls)
        {
            if (! order.empty())
                order += ' ';
            order += call;
        }

        EXPECT_EQ (order, c.expected);

        // Grouped or not, every clamped unit ends with its 20 clamped to 16.
        if (c.clamped)
        {
            for (const auto& unit : units)
                EXPECT_EQ (unit.outputLeft[0], 16.0f);
        }
    }
}

// Folding runs of plain audio routes into the command after them changes no addition and no
// order: runs of every length up to past the record's room, at the end of the list or not, mixed
// with delayed routes (never folded), give exactly the sums of the unfolded list.
TEST (SynthCommandList, FoldedAudioRoutesAddTheSameInTheSameOrder)
{
    // Runs from none up to two past the record's room, so folding is tried empty, fitting and
    // overflowing.
    for (int runLength = 0; runLength <= AudioRoutesThenCommand::maxRoutes + 2; ++runLength)
    {
        for (const bool endsWithRoutes : { false, true })
        {
            SCOPED_TRACE (std::to_string (runLength) + (endsWithRoutes ? " at the end" : ""));
            SynthUnitBase source, destination;
            // Ring 0 serves the history write below and the delayed route that reads port 0 one
            // write back.
            source.audioHistory[0].resize (4, 2, false);

            // Each port feeds a different share of the destination's ports, and the process records
            // what it saw, so that any change of order or of a pointer shows.
            for (int k = 0; k < SynthUnitBase::numPorts; ++k)
            {
                // Every port gets distinct values, so a route that read the wrong port or added in
                // another order would give another sum.
                source.outputLeft[(size_t) k] = 0.1f * (float) (k + 1);
                source.outputRight[(size_t) k] = -0.3f * (float) (k + 1);
            }

            SynthCommandList list;
            const auto addRun = [&] (int length)
            {
                for (int r = 0; r < length; ++r)
                    list.addAudioRoute (source, r % SynthUnitBase::numPorts, destination, (r * 3) % SynthUnitBase::numPorts, 0);
            };

            addRun (runLength);
            list.addUnitFunction (writeAudioHistory (1), source);
            // A delayed route among plain ones, which folding must leave in place.
            list.addAudioRoute (source, 0, destination, 1, 1);
            addRun (2);
            // A command after the routes for them to fold into; with endsWithRoutes a trailing run
            // has none after it.
            list.addUnitFunction (clampOutputs (8), destination);
            if (endsWithRoutes)
                addRun (runLength);

            SynthCommandList folded = list;
            folded.fuseAudioRoutesIntoNextCommand();
            // Folding must give the folded list contents of its own, leaving the original's
            // untouched.
            EXPECT_FALSE (folded.sharesContentsWith (list));
            EXPECT_LE (folded.size(), list.size());
            if (runLength > 0 && runLength <= AudioRoutesThenCommand::maxRoutes)
            {
                // A run that fits in one record must shrink the list.
                EXPECT_LT (folded.size(), list.size());
            }

            const auto runTwice = [&] (const SynthCommandList& l)
            {
                // Both lists start from the same cleared inputs and ring. Two runs let the delayed
                // route read a sample the first run wrote.
                destination.clearIo();
                source.audioHistory[0].clear();
                l.run();
                l.run();
                return std::make_pair (destination.inputLeft, destination.inputRight);
            };

            // Compares both input arrays exactly, so any difference in rounding fails.
            EXPECT_EQ (runTwice (folded), runTwice (list));
        }
    }
}

// Folding runs of modulation routes into the command after them changes no addition and no order
// either: random mixes of every route kind into two targets, between audio routes and a command
// that records both sums, give exactly the sums of the unfolded list at every record.
TEST (SynthCommandList, FoldedModulationRoutesAddTheSameInTheSameOrder)
{
    // A modulation target whose process logs both watched targets' sums at the moment it runs, so
    // every partial sum can be compared.
    struct Recorder final : SynthModTargetBase
    {
        Recorder (SynthUnitBase& owner, std::array<const SynthModTargetBase*, 2> watched)
            : SynthModTargetBase (&owner, -1), targets (watched) {}

        void process() override
        {
            for (const auto* target : targets)
                seen.push_back (target->modulationSum);
        }

        std::array<const SynthModTargetBase*, 2> targets;
        std::vector<float> seen;
    };

    using AddRoute = std::function<void (Routes&, SynthCommandList&, int)>;
    // Ten route kinds: single and dual, with and without amount, with delays on none, the first or
    // both reads.
    const AddRoute kinds[] {
        [] (Routes& r, SynthCommandList& l, int t) { l.addModulationRoute (r.source, 1, r.destination, t, nullptr, 0); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addModulationRoute (r.source, 1, r.destination, t, &r.amount, 0); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addModulationRoute (r.source, 1, r.destination, t, nullptr, 3); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addModulationRoute (r.source, 1, r.destination, t, &r.amount, 3); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, t, nullptr, 0, 0); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, t, &r.amount, 0, 0); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, t, nullptr, 3, 0); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, t, &r.amount, 3, 0); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, t, nullptr, 3, 2); },
        [] (Routes& r, SynthCommandList& l, int t) { l.addDualModulationRoute (r.source, 1, r.second, 0, r.destination, t, &r.amount, 3, 2); },
    };

    // A fixed seed, so every run of the test builds the same 60 lists.
    juce::Random random (5);
    int foldedLists = 0;

    for (int trial = 0; trial < 60; ++trial)
    {
        SCOPED_TRACE (trial);
        Routes routes;
        SynthModTargetBase other { &routes.destination, 1 };
        Recorder recorder { routes.destination, { &routes.target, &other } };

        // Sums of very different magnitudes, so that another order would round differently.
        routes.source.modulationOutputs[1] = 0.1f;
        // Terms of 0.1 and about 10000, so adding in another order would round to a different
        // float.
        routes.second.modulationOutputs[0] = 10000.7f;
        routes.amount = 0.3f;

        SynthCommandList list;
        for (int step = 0; step < 24; ++step)
        {
            // Of each ten choices, seven add a route, two a recorder and one an audio route.
            const int choice = random.nextInt (10);
            if (choice < 7)
                kinds[(size_t) random.nextInt ((int) std::size (kinds))] (routes, list, random.nextInt (2));
            else if (choice < 9)
                list.addUnitCommand (recorder, CommandIndex::process);
            else
                list.addAudioRoute (routes.source, 1, routes.destination, 2, 0);
        }
        // A closing recorder gives routes at the end something to fold into and logs the final
        // sums.
        list.addUnitCommand (recorder, CommandIndex::process);

        SynthCommandList folded = list;
        folded.fuseRoutesIntoNextCommand();
        EXPECT_LE (folded.size(), list.size());
        foldedLists += folded.size() < list.size() ? 1 : 0;

        const auto runTwice = [&] (const SynthCommandList& l)
        {
            // Sums and audio inputs are reset so both lists start the same, and each list runs
            // twice.
            routes.target.modulationSum = other.modulationSum = 0.0f;
            routes.destination.inputLeft[2] = routes.destination.inputRight[2] = 0.0f;
            recorder.seen.clear();
            l.run();
            l.run();
            return std::make_tuple (recorder.seen, routes.destination.inputLeft[2], routes.destination.inputRight[2]);
        };

        EXPECT_EQ (runTwice (folded), runTwice (list));
    }

    // More than 50 of the 60 lists must shrink, so the comparison really covers folded lists.
    EXPECT_GT (foldedLists, 50);
}

TEST (SynthCommandList, HistoryWritesAdvanceTheFirstNRings)
{
    SynthUnitBase unit;
    for (auto& ring : unit.audioHistory)
        ring.resize (7, 2, false);
    for (auto& ring : unit.modulationHistory)
        ring.resize (7, 1, false);

    // A one-channel audio ring keeps only the right sample.
    unit.audioHistory[0].resize (7, 1, false);

    for (int k = 0; k < SynthUnitBase::numPorts; ++k)
    {
        unit.outputLeft[(size_t) k] = (float) k;
        unit.outputRight[(size_t) k] = (float) (10 + k);
    }
    for (int k = 0; k < SynthUnitBase::numModulationOutputs; ++k)
        unit.modulationOutputs[(size_t) k] = (float) (20 + k);

    SynthCommandList list;
    // Five audio rings and three modulation rings should advance their write index from 0 to 1 and
    // store the current outputs at slot 1.
    list.addUnitFunction (writeAudioHistory (5), unit);
    list.addUnitFunction (writeModulationHistory (3), unit);
    list.run();

    for (int k = 0; k < SynthUnitBase::numPorts; ++k)
    {
        const auto& ring = unit.audioHistory[(size_t) k];
        EXPECT_EQ (ring.writeIndex, k < 5 ? 1 : 0) << k;

        if (k > 0 && k < 5)
        {
            EXPECT_EQ (ring.channel0[1], (float) k);
            EXPECT_EQ (ring.channel1[1], (float) (10 + k));
        }
    }

    // The one-channel ring 0 stores the right value 10, not the left value 0.
    EXPECT_EQ (unit.audioHistory[0].channel0[1], 10.0f);

    for (int k = 0; k < SynthUnitBase::numModulationOutputs; ++k)
    {
        const auto& ring = unit.modulationHistory[(size_t) k];
        EXPECT_EQ (ring.writeIndex, k < 3 ? 1 : 0) << k;
        // Rings past the first three neither advance nor store anything.
        EXPECT_EQ (ring.channel0[1], k < 3 ? (float) (20 + k) : 0.0f) << k;
    }
}

TEST (SynthCommandList, UnitCommandsSkipNullEntries)
{
    SynthUnitBase unit;
    SynthModTargetBase target (&unit, 0);

    SynthCommandList list;
    // The plain target has no clearIo, initialise or resetState command, and count and -1 are no
    // valid index, so none of these adds anything.
    list.addUnitCommand (target, CommandIndex::clearIo);
    list.addUnitCommand (target, CommandIndex::initialise);
    list.addUnitCommand (target, CommandIndex::resetState);
    list.addUnitCommand (target, CommandIndex::count);
    list.addUnitCommand (target, -1);
    EXPECT_TRUE (list.isEmpty());

    list.addUnitCommand (target, CommandIndex::process);
    list.addUnitCommand (unit, CommandIndex::clearIo);
    // A null function is skipped too, so only the target's process and the unit's clearIo are
    // added.
    list.addUnitFunction (nullptr, unit);
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list.getCommands()[0].instanceData, target.getInstanceData());
    EXPECT_EQ (list.getCommands()[1].instanceData, unit.getInstanceData());

    target.modulationSum = 3.0f;
    unit.outputLeft[0] = 1.0f;
    list.run();
    // Running shows both added commands ran: the target's process left its sum at zero and the
    // unit's clearIo zeroed its outputs.
    EXPECT_EQ (target.modulationSum, 0.0f);
    EXPECT_EQ (unit.outputLeft[0], 0.0f);
}

TEST (SynthCommandList, CopiesShareContentsUntilOneOfThemIsExtended)
{
    Routes routes;
    SynthCommandList original;
    original.addModulationRoute (routes.source, 1, routes.destination, 0, nullptr, 0);

    SynthCommandList copy;
    {
        // The counter spans only the assignment: copying a list must not allocate.
        const quorvane::test::AllocationCounter counter;
        copy = original;
        EXPECT_EQ (counter.allocations(), 0);
    }
    EXPECT_TRUE (copy.sharesContentsWith (original));

    // Extending the copy detaches it; the original keeps its single command.
    copy.addModulationRoute (routes.source, 1, routes.destination, 0, &routes.amount, 0);
    EXPECT_FALSE (copy.sharesContentsWith (original));
    EXPECT_EQ (original.size(), 1);
    EXPECT_EQ (copy.size(), 2);

    // The copy keeps the shared route records alive after the original lets go of them.
    original.clear();
    EXPECT_TRUE (original.isEmpty());
    copy.run();
    // The undelayed route reads 10 and the amount route 10 * 0.5, so the sum is 15.
    EXPECT_FLOAT_EQ (routes.target.modulationSum, 10.0f + 5.0f);
}

TEST (SynthCommandList, RunningNeverAllocates)
{
    Routes routes;
    SynthCommandList list;
    list.addUnitFunction (writeAudioHistory (8), routes.source);
    list.addUnitFunction (writeModulationHistory (4), routes.source);
    list.addUnitFunction (clampAndTrackOutputPeaks (6), routes.source);
    list.addAudioRouteWithPeaks (routes.source, 1, routes.destination, 0, 2);
    list.addAudioRoute (routes.source, 1, routes.destination, 1, 0);
    list.addDualModulationRoute (routes.source, 1, routes.second, 0, routes.destination, 0, &routes.amount, 1, 2);
    list.addUnitCommand (routes.target, CommandIndex::process);
    list.addUnitCommand (routes.destination, CommandIndex::process);

    // The counter starts after the list is built, so only the runs are checked.
    const quorvane::test::AllocationCounter counter;
    for (int n = 0; n < 1000; ++n)
        list.run();
    EXPECT_EQ (counter.allocations(), 0);
}
TEST (SynthCommandList, TappedReadsEqualRingReadsBitForBit)
{
    // Two copies of one graph, fed the same values: one writes and reads its rings, the other
    // writes with taps and reads the taps wherever a read is at its output's tap delay.
    struct Graph
    {
        // Both units get modulation rings, so the ring graph can write and read them.
        Graph()
        {
            for (auto* unit : { &first, &second })
                for (auto& ring : unit->modulationHistory)
                    ring.resize (ringLength, 1, false);
        }

        SynthUnitBase first, second, destination;
        std::vector<std::unique_ptr<SynthModTargetBase>> targets;
        SynthCommandList list;
    };

    // Each unit's process: its inputs copied to its outputs.
    const SynthCommandFunction process = [] (void* data, const void*)
    {
        auto& unit = *static_cast<SynthUnitBase*> (data);
        unit.modulationOutputs[0] = unit.inputLeft[0];
        unit.modulationOutputs[1] = unit.inputRight[0];
    };

    CommittedValue<float> amount { 0.75f };
    Graph ring, tapped;
    tapped.list.addUnitFunction (process, tapped.first);
    // Taps per output of the first unit: output 0 at delay 5 and output 1 at delay 3; the returned
    // write is what the tapped reads point at.
    auto& firstWrite = tapped.list.addModulationHistoryWrite (tapped.first, 2, { 5, 3, 0, 0 });
    tapped.list.addUnitFunction (process, tapped.second);
    auto& secondWrite = tapped.list.addModulationHistoryWrite (tapped.second, 1, { 7, 0, 0, 0 });

    ring.list.addUnitFunction (process, ring.first);
    ring.list.addUnitFunction (writeModulationHistory (2), ring.first);
    ring.list.addUnitFunction (process, ring.second);
    ring.list.addUnitFunction (writeModulationHistory (1), ring.second);

    using Read = SynthCommandList::ModulationRead;
    using TapOf = std::function<ModulationHistoryWrite* (ModulationHistoryWrite*, ModulationHistoryWrite*)>;
    // Chooses which write, if any, a read takes its tap from.
    const TapOf none = [] (auto*, auto*) { return nullptr; };
    const TapOf ofFirst = [] (auto* f, auto*) { return f; };
    const TapOf ofSecond = [] (auto*, auto* s) { return s; };

    struct Route
    {
        int output1, delay1;
        TapOf tap1;
        int output2, delay2; // delay2 < 0: a single route
        TapOf tap2;
        bool withAmount;
        SynthCommandFunction tappedFunction;
    };

    // A read whose delay equals its output's tap delay reads the tap and gets the undelayed
    // function: delay 5 on output 0 picks SingleAmt, not the delayed variant.
    const Route routes[] {
        { 0, 5, ofFirst, 0, -1, none, true, &InstanceDataSingleAmt::run },
        { 1, 3, ofFirst, 0, -1, none, false, &InstanceDataSingle::run },
        { 0, 2, none, 0, -1, none, true, &InstanceDataSingleDlyAmt::run },              // not the tap delay
        { 0, 5, ofFirst, 0, 7, ofSecond, true, &InstanceDataDualAmt::run },
        { 1, 3, ofFirst, 0, 4, none, false, &InstanceDataDualDly2::run },               // the second reads its ring
        { 0, 0, none, 0, 7, ofSecond, true, &InstanceDataDualAmt::run },                // swapped: the tap first
        { 1, 3, ofFirst, 0, 0, none, false, &InstanceDataDual::run },
    };

    for (auto* graph : { &ring, &tapped })
    {
        const bool taps = graph == &tapped;

        for (const auto& route : routes)
        {
            const auto index = (int) graph->targets.size();
            graph->targets.push_back (std::make_unique<SynthModTargetBase> (&graph->destination, index));
            // Only the tapped graph passes a write; the ring graph's reads always go to the rings.
            const Read read1 { &graph->first, route.output1, route.delay1, taps ? route.tap1 (&firstWrite, &secondWrite) : nullptr };
            const Read read2 { &graph->second, route.output2, route.delay2, taps ? route.tap2 (&firstWrite, &secondWrite) : nullptr };
            const auto* routeAmount = route.withAmount ? &amount : nullptr;

            if (route.delay2 < 0)
                graph->list.addModulationRoute (read1, graph->destination, index, routeAmount);
            else
                graph->list.addDualModulationRoute (read1, read2, graph->destination, index, routeAmount);

            if (taps)
            {
                // Only the tapped graph's choices are checked; the ring graph picks the usual
                // delayed variants.
                EXPECT_EQ (lastFunction (graph->list), route.tappedFunction) << index;
            }
        }

        // A last command for the routes to fold into, as in a built list.
        graph->list.addUnitFunction (process, graph->destination);
        // Both graphs are folded the same way, so any difference in the sums comes from the taps
        // alone.
        graph->list.fuseRoutesIntoNextCommand();
    }

    // Each tapping write took in the command after it.
    const auto commands = tapped.list.getCommands();
    ASSERT_GE (commands.size(), 3u);
    // After folding, the first write sits at position 1 and the second at 2, each as the
    // forOutputs function for its own output count with true, so the second unit's process no
    // longer stands between them.
    EXPECT_EQ (commands[1].function, ModulationHistoryWrite::forOutputs (2, true));
    EXPECT_EQ (commands[2].function, ModulationHistoryWrite::forOutputs (1, true));

    constexpr auto inf = std::numeric_limits<float>::infinity();
    // Signed zeros, a denormal, a huge negative, both infinities and NaN, so bit equality is
    // tested where arithmetic is most fragile.
    const float specials[] { 0.0f, -0.0f, 1.0e-40f, -3.0e38f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1.0f };
    juce::Random random (31);

    for (int n = 0; n < 200; ++n)
    {
        // Every fifth index takes a special value in turn; the rest are random in -1 to 1.
        const auto valueAt = [&] (int k) { return (n + k) % 5 == 0 ? specials[(size_t) (n + k) % std::size (specials)] : random.nextFloat() * 2.0f - 1.0f; };
        const float values[] { valueAt (0), valueAt (1), valueAt (2) };

        for (auto* graph : { &ring, &tapped })
        {
            graph->first.inputLeft[0] = values[0];
            graph->first.inputRight[0] = values[1];
            graph->second.inputLeft[0] = values[2];

            // Routes add into the sums, so each step starts them at zero in both graphs.
            for (auto& target : graph->targets)
                target->modulationSum = 0.0f;

            graph->list.run();
        }

        // Compared as bits, so NaN against NaN and -0 against +0 are checked exactly.
        for (size_t t = 0; t < ring.targets.size(); ++t)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (tapped.targets[t]->modulationSum), std::bit_cast<std::uint32_t> (ring.targets[t]->modulationSum))
                << "sample " << n << ", route " << t;
    }
}
} // namespace tarvex::test
