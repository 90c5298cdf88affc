/*
 * Builds small device grids and modulation setups on GraphFixture, compiles them through
 * GraphCompiler, and checks the edges, predecessors, latencies and delay groups the compiler
 * records. Each case fills the fixture's working state and calls compile(). It then reads the
 * compiled edges through edgesBetween and the per-unit buildRecord fields, while staged and record
 * hold what the compiler writes back. Latencies around cycles are checked against
 * literalInputLatencies, a slow walk that follows the marking rule path by path, so the compiler's
 * result must match it on every unit.
 */
#include "BuilderFixtures.h"

#include "datamodel/PortConnection.h"
#include "runtime/GraphCompiler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace tarvex::test
{
namespace
{
    // Members are built after the GraphFixture base, so working, staged and record already exist
    // when compiler is constructed from them; each test makes its own Compiler, so no state
    // carries between cases.
    struct Compiler : GraphFixture
    {
        bool compile()
        {
            // compileGraph runs only if registerUnits succeeded, and a false from either makes
            // compile() false; the grid-fit cases read that false as a device that does not fit.
            return registerUnits() && compiler.compileGraph();
        }

        GraphCompiler compiler { working, staged, record };
    };

    // Device types passed as addDevice's first argument; the tests rely on twoBandSplit giving two
    // output groups and on stereoOut giving nothing that links down to the device below it.
    constexpr int gainLin = 1500, twoBandSplit = 3100, stereoOut = 1100;

    // The marking rule walked literally, every path again, from fresh values.
    std::map<const DataModelUnitBase*, double> literalInputLatencies (const BuildRecord& record)
    {
        // Kept across every walk of the outer loop, so a later walk starts from what earlier ones
        // left and, through std::max, can only raise a value; operator[] gives a unit seen for the
        // first time 0.0.
        std::map<const DataModelUnitBase*, double> latencies;
        // Units on the path being walked now; a predecessor found here closes a cycle.
        std::set<const DataModelUnitBase*> stack;

        std::function<void (const DataModelUnitBase*)> walk = [&] (const DataModelUnitBase* unit)
        {
            stack.insert (unit);

            for (const auto* predecessor : unit->buildRecord.predecessors)
            {
                // Skipping it cuts the cycle at the edge that closes it; a self-modulating source
                // is its own predecessor, so its self edge is skipped at once and adds nothing.
                if (stack.count (predecessor) != 0)
                    continue;

                // The predecessor is walked again even if an earlier path already walked it, so
                // its value takes in every path into it before it is added.
                walk (predecessor);
                // A unit's input latency is the largest predecessor input latency plus that
                // predecessor's own latency: fed by a unit 10 late with latency 3, it ends at 13
                // or more.
                latencies[unit] = std::max (latencies[unit], latencies[predecessor] + predecessor->buildRecord.latency);
            }

            // Leaving the stack lets the unit be reached again along other paths, so each path is
            // walked anew; the cost grows with the number of paths, which the small test graphs
            // keep low.
            stack.erase (unit);
        };

        for (const auto* unit : record.allUnits)
            walk (unit);

        return latencies;
    }

    void expectLiteralInputLatencies (const BuildRecord& record)
    {
        const auto literal = literalInputLatencies (record);

        for (const auto* unit : record.allUnits)
            EXPECT_EQ (unit->buildRecord.maxInputLatency, literal.count (unit) != 0 ? literal.at (unit) : 0.0)
                << unit->getTag().toString();
    }
} // namespace

// addDevice takes type, row, column, width and height, the last two optional; upper spans columns
// 0 and 1 at row 0 and lower the same columns at row 1, so each column gives one link.
TEST (GraphCompiler, NeighboursLinkEveryOutputGroupToTheInputGroupBelowOnce)
{
    Compiler c;
    auto& upper = c.addDevice (twoBandSplit, 0, 0, 2);
    auto& lower = c.addDevice (gainLin, 1, 0, 2);
    ASSERT_TRUE (c.compile());

    // Column 0 links output group 0 to input group 0, column 1 output group 1 to the same input.
    const auto edges = c.edgesBetween (upper, lower);
    ASSERT_EQ (edges.size(), 2u);
    EXPECT_EQ (edges[0]->sourcePort, 0);
    EXPECT_EQ (edges[1]->sourcePort, 1);
    EXPECT_EQ (edges[0]->targetPort, 0);
    EXPECT_EQ (edges[1]->targetPort, 0);
    // Two edges but one predecessor: predecessors names each unit above only once.
    EXPECT_EQ (lower.buildRecord.predecessors, std::vector<DataModelUnitBase*> { &upper });

    // A device spanning two columns above another links once, not once per column.
    Compiler wide;
    auto& top = wide.addDevice (gainLin, 3, 2, 2);
    auto& bottom = wide.addDevice (gainLin, 4, 2, 2);
    ASSERT_TRUE (wide.compile());
    EXPECT_EQ (wide.edgesBetween (top, bottom).size(), 1u);
}

TEST (GraphCompiler, DevicesWithoutOutputsAboveOthersAndTallDevicesMakeNoLinks)
{
    Compiler c;
    // stereoOut sits above below but gives it nothing, so below ends with no predecessor.
    auto& output = c.addDevice (stereoOut, 0, 0);
    auto& below = c.addDevice (gainLin, 1, 0);
    // tall covers rows 3 to 5 of column 1, so only its bottom row links down, to underTall at row
    // 6; its own rows do not link to each other.
    auto& tall = c.addDevice (gainLin, 3, 1, 1, 3);
    auto& underTall = c.addDevice (gainLin, 6, 1);
    ASSERT_TRUE (c.compile());

    EXPECT_TRUE (c.edgesBetween (output, below).empty());
    EXPECT_TRUE (below.buildRecord.predecessors.empty());
    EXPECT_TRUE (c.edgesBetween (tall, tall).empty());
    EXPECT_EQ (c.edgesBetween (tall, underTall).size(), 1u);
}

TEST (GraphCompiler, ADeviceMustFitTheGridFromItsPlace)
{
    struct Case { int row, col, width, height; bool fits; };
    // The cases bound the grid at 10 rows and 6 columns: row 9 column 5 is the last cell, a width
    // of 3 from column 4 reaches column 6 and a height of 3 from row 8 reaches row 10, both
    // outside; zero sizes and negative or out-of-range places also fail.
    const Case cases[] {
        { 0, 0, 6, 10, true }, { 9, 5, 1, 1, true }, { 0, 4, 2, 1, true },
        { 0, 4, 3, 1, false }, { 8, 0, 1, 3, false }, { 0, 0, 0, 1, false }, { 0, 0, 1, 0, false },
        { -1, 0, 1, 1, false }, { 0, 6, 1, 1, false }, { 10, 0, 1, 1, false },
    };

    for (const auto& c : cases)
    {
        Compiler compiler;
        compiler.addDevice (gainLin, c.row, c.col, c.width, c.height);
        EXPECT_EQ (compiler.compile(), c.fits) << c.row << " " << c.col << " " << c.width << " " << c.height;
    }
}

TEST (GraphCompiler, AutomaticCompensationDelaysTheEarlyInputAndGroupsUnitsByLatency)
{
    Compiler c;
    // a and b both take main input and merged, spanning both columns below them, is fed by both;
    // only a is late, by 100 samples.
    c.working.latencyCompensationMode = 2;
    auto& a = c.addDevice (gainLin, 0, 0);
    auto& b = c.addDevice (gainLin, 0, 1);
    auto& merged = c.addDevice (gainLin, 1, 0, 2);
    a.latencySamples = 100.0;
    a.inputs[0] = b.inputs[0] = PortConnection::main;
    merged.outputs[0] = PortConnection::main;
    ASSERT_TRUE (c.compile());

    // merged's inputs arrive at 100 through a and at 0 through b, so its input latency is 100 and
    // b's edge is delayed by 100 − 0 to line up with a's.
    EXPECT_EQ (merged.buildRecord.maxInputLatency, 100.0);
    EXPECT_EQ (c.edgesBetween (a, merged).front()->delay, 0.0);
    EXPECT_EQ (c.edgesBetween (b, merged).front()->delay, 100.0);
    EXPECT_EQ (b.buildRecord.audioPortDelays[0], 100.0);
    EXPECT_TRUE (b.buildRecord.hasDelayedAudioOutputs);
    EXPECT_FALSE (a.buildRecord.hasDelayedAudioOutputs);

    // The dry path reaches the output as late as the wet one.
    const auto dry = c.edgesBetween (*c.working.stereoInBus, *c.working.stereoOutBus);
    ASSERT_EQ (dry.size(), 1u);
    EXPECT_EQ (dry.front()->delay, 100.0);

    // delayGroups lists the delays in use, 0 and 100, and a unit's delayGroup is its index there:
    // merged and the output are in 100, a in 0.
    EXPECT_EQ (c.record.delayGroups, (std::vector<int> { 0, 100 }));
    EXPECT_EQ (merged.buildRecord.delayGroup, 1);
    EXPECT_EQ (c.working.stereoOutBus->buildRecord.delayGroup, 1);
    EXPECT_EQ (a.buildRecord.delayGroup, 0);
    // Engine and host latency both equal the 100 samples the wet path adds.
    EXPECT_EQ (c.staged.engineLatency, 100.0);
    EXPECT_EQ (c.staged.hostLatency, 100.0);
    EXPECT_TRUE (c.record.latencyChanged);
    EXPECT_TRUE (c.record.latencyModeNeedsSilence); // from mode 0 to a latency above 0
}

TEST (GraphCompiler, BusConnectionsFollowTheVoicing)
{
    for (const bool polyphonic : { false, true })
    {
        Compiler c;
        // Only the voicing changes between the two rounds; every other bus link must come out the
        // same in both.
        c.working.polyphonic = polyphonic;
        auto& device = c.addDevice (gainLin, 0, 0);
        device.inputs[0] = PortConnection::sideChainInput;
        device.outputs[0] = PortConnection::main;
        device.outputs[1] = PortConnection::mixBus (2);
        device.outputs[2] = PortConnection::auditionOutput;
        ASSERT_TRUE (c.compile());

        const auto& w = c.working;
        EXPECT_EQ (c.edgesBetween (*w.sideChainInBus, device).size(), 1u);
        EXPECT_EQ (c.edgesBetween (device, *w.mixBuses[2]).size(), 1u);
        EXPECT_EQ (c.edgesBetween (device, *w.auditionOutBus).size(), 1u);
        // Main output goes to voiceMainBus when polyphonic, and that bus, fed also by the voice
        // envelope, then feeds the stereo output; otherwise it goes straight to stereoOutBus.
        EXPECT_EQ (c.edgesBetween (device, *w.voiceMainBus).size(), polyphonic ? 1u : 0u);
        EXPECT_EQ (c.edgesBetween (device, *w.stereoOutBus).size(), polyphonic ? 0u : 1u);
        EXPECT_EQ (c.edgesBetween (*c.voiceEnvelope, *w.voiceMainBus).size(), polyphonic ? 1u : 0u);
        EXPECT_EQ (c.edgesBetween (*w.voiceMainBus, *w.stereoOutBus).size(), polyphonic ? 1u : 0u);

        const auto dry = c.edgesBetween (*w.stereoInBus, *w.stereoOutBus);
        ASSERT_EQ (dry.size(), 1u);
        // The dry input lands on port 1 of the output bus in both voicings.
        EXPECT_EQ (dry.front()->targetPort, 1);
    }
}

TEST (GraphCompiler, AssignmentsBecomeModulationEdgesOrFailWithoutTheirTarget)
{
    Compiler c;
    auto& device = c.addDevice (gainLin, 0, 0);
    auto* lfo = c.addSource (SourceType::envelopeFollower);
    auto* depth = c.addSource (SourceType::macro);
    // assign takes the source, the target parameter and an optional second source, here depth.
    auto& assignment = c.assign (*lfo, *device.gain, depth);
    ASSERT_TRUE (c.compile());

    const auto edges = c.edgesBetween (*lfo, device);
    ASSERT_EQ (edges.size(), 1u);
    EXPECT_EQ (edges.front()->kind, GraphEdge::modulation);
    EXPECT_EQ (edges.front()->secondSource, depth);
    EXPECT_EQ (edges.front()->targetPort, device.gain->getIndex());
    // The edge points at the assignment's committed amount, so the pointer must equal that value's
    // address.
    EXPECT_EQ (edges.front()->amount, &assignment.getAmount().committedValue);
    EXPECT_TRUE (device.gain->modulated);
    // Both sources come before the device, lfo first and then depth.
    EXPECT_EQ (device.buildRecord.predecessors, (std::vector<DataModelUnitBase*> { lfo, depth }));

    // An unknown source is skipped; a known source with an unknown target fails the build.
    Compiler unknownSource;
    auto& target = unknownSource.addDevice (gainLin, 0, 0);
    // device belongs to c, not to this fixture, so here it is an unknown source: the assignment is
    // dropped and compile still succeeds.
    unknownSource.assign (device, *target.gain);
    EXPECT_TRUE (unknownSource.compile());

    Compiler unknownTarget;
    auto* source = unknownTarget.addSource (SourceType::macro);
    // The target, device.gain, belongs to c; with a known source this makes compile fail.
    unknownTarget.assign (*source, *device.gain);
    EXPECT_FALSE (unknownTarget.compile());
}

TEST (GraphCompiler, SelfModulationAndFeedbackTerminate)
{
    Compiler c;
    c.working.latencyCompensationMode = 2;
    auto* source = c.addSource (SourceType::envelopeFollower);
    // A source modulating its own input forms a cycle of one unit.
    c.assign (*source, *source->input);

    // A loop through a mix bus: the lower device feeds the upper one.
    auto& upper = c.addDevice (gainLin, 0, 0);
    auto& lower = c.addDevice (gainLin, 1, 0);
    // upper reads mixBus 0, which lower below it writes: upper feeds lower through the grid link
    // and lower feeds upper back through the bus.
    upper.inputs[0] = PortConnection::mixBus (0);
    lower.outputs[0] = PortConnection::mixBus (0);
    lower.latencySamples = 10.0;
    ASSERT_TRUE (c.compile());

    // The self edge is kept as a predecessor but adds no latency, and upper, inside the loop,
    // leaves the walk with onStack cleared.
    EXPECT_EQ (source->buildRecord.predecessors, std::vector<DataModelUnitBase*> { source });
    EXPECT_EQ (source->buildRecord.maxInputLatency, 0.0);
    EXPECT_FALSE (upper.buildRecord.onStack);
}

// Around a cycle each walk may raise the latencies again, so only what lies off every cycle may be
// walked once.
TEST (GraphCompiler, LatenciesAroundCyclesAreThoseOfTheLiteralWalk)
{
    {
        // Two devices in a loop through a mix bus, the lower one 10 samples late.
        Compiler c;
        auto& upper = c.addDevice (gainLin, 0, 0);
        auto& lower = c.addDevice (gainLin, 1, 0);
        upper.inputs[0] = PortConnection::mixBus (0);
        lower.outputs[0] = PortConnection::mixBus (0);
        lower.latencySamples = 10.0;
        ASSERT_TRUE (c.compile());
        // First compare every unit with the literal walk, then pin the three values the loop
        // gives.
        expectLiteralInputLatencies (c.record);
        EXPECT_EQ (upper.buildRecord.maxInputLatency, 10.0);
        EXPECT_EQ (lower.buildRecord.maxInputLatency, 10.0);
        // The bus takes lower's 10 of input plus lower's own 10.
        EXPECT_EQ (c.working.mixBuses[0]->buildRecord.maxInputLatency, 20.0);
    }

    {
        // Two loops through two mix buses sharing a device, a self-modulating source feeding
        // both, and a latent path beside them that no cycle reaches.
        Compiler c;
        auto* source = c.addSource (SourceType::envelopeFollower);
        c.assign (*source, *source->input);
        auto& top = c.addDevice (gainLin, 0, 0);
        auto& middle = c.addDevice (gainLin, 1, 0);
        auto& bottom = c.addDevice (gainLin, 2, 0);
        auto& side = c.addDevice (gainLin, 0, 3);
        auto& sideBelow = c.addDevice (gainLin, 1, 3);
        top.inputs[0] = PortConnection::mixBus (0);
        middle.outputs[0] = PortConnection::mixBus (0);
        bottom.outputs[0] = PortConnection::mixBus (1);
        side.inputs[0] = PortConnection::main;
        sideBelow.inputs[0] = PortConnection::mixBus (1);
        middle.latencySamples = 3.0;
        bottom.latencySamples = 7.0;
        side.latencySamples = 50.0;
        c.assign (*source, *top.gain);
        c.assign (*source, *bottom.gain);
        ASSERT_TRUE (c.compile());
        expectLiteralInputLatencies (c.record);
        // side has latency 50 and sits above sideBelow, so the grid link alone gives sideBelow a
        // positive input latency off every cycle.
        EXPECT_GT (sideBelow.buildRecord.maxInputLatency, 0.0);
    }
}

TEST (GraphCompiler, ManualAndNoCompensationReportTheOversamplingFilters)
{
    struct Case { int mode; float ms; int factor; double engineLatency, hostLatency; };
    // At a 48 kHz host rate 10 ms is 480 samples. The engine runs at 48000 times the factor, so
    // mode 1 reports 10 ms at that rate as engine latency (960 at factor 2); host latency adds the
    // oversampling filters, 495 − 480 = 15 at factor 2, and mode 0 reports only those, 7 at factor
    // 4.
    const Case cases[] {
        { 1, 10.0f, 2, 960.0, 495.0 },
        { 0, 10.0f, 4, 0.0, 7.0 },
        { 0, 0.0f, 1, 0.0, 0.0 },
        { 1, 10.0f, 1, 480.0, 480.0 },
    };

    for (const auto& k : cases)
    {
        Compiler c;
        c.working.latencyCompensationMode = k.mode;
        c.working.latencyCompensationMs = k.ms;
        c.working.oversamplingFactor = k.factor;
        // The exponent is the base-2 log of the factor: 4 gives 2, 2 gives 1, 1 gives 0.
        c.working.oversamplingExponent = k.factor == 4 ? 2 : k.factor == 2 ? 1 : 0;
        c.working.engineRate = 48000.0 * k.factor;
        ASSERT_TRUE (c.compile());

        EXPECT_NEAR (c.staged.engineLatency, k.engineLatency, 1e-9) << k.mode << " " << k.factor;
        EXPECT_NEAR (c.staged.hostLatency, k.hostLatency, 1e-9) << k.mode << " " << k.factor;
        // Outside mode 2 there is a single delay group, 0.
        EXPECT_EQ (c.record.delayGroups, std::vector<int> { 0 });
    }
}

TEST (GraphCompiler, LeavingAutomaticCompensationWithALatencyWaitsForSilence)
{
    struct Case { int previousMode; double previousLatency; int mode; bool needsSilence; };
    // Only leaving mode 2 from a latency above 0 needs silence; leaving it at 0, or staying in
    // mode 1 or 0, does not.
    const Case cases[] {
        { 2, 100.0, 1, true }, { 2, 0.0, 1, false }, { 1, 0.0, 1, false }, { 0, 0.0, 0, false },
    };

    for (const auto& k : cases)
    {
        Compiler c;
        // staged holds the previous build's mode and latency, which compile compares with working
        // and then overwrites with the new mode.
        c.staged.latencyCompensationMode = k.previousMode;
        c.staged.engineLatency = k.previousLatency;
        c.working.latencyCompensationMode = k.mode;
        ASSERT_TRUE (c.compile());
        EXPECT_EQ (c.record.latencyModeNeedsSilence, k.needsSilence) << k.previousMode << " " << k.mode;
        EXPECT_EQ (c.staged.latencyCompensationMode, k.mode);
    }
}

TEST (GraphCompiler, CompensationStopsAtTheFirstFeedbackPath)
{
    Compiler c;
    c.working.latencyCompensationMode = 2;
    auto* source = c.addSource (SourceType::envelopeFollower);
    auto& device = c.addDevice (gainLin, 0, 0);
    auto& slow = c.addDevice (gainLin, 0, 1);
    auto& merged = c.addDevice (gainLin, 1, 0, 2);
    device.latencySamples = 50.0;
    // As in the automatic case, slow's link into merged would take device's 50 samples of delay;
    // the self edge must stop that.
    device.inputs[0] = slow.inputs[0] = PortConnection::main;

    // The device modulates itself: its own latency makes that edge arrive early.
    c.assign (device, *device.gain);
    c.assign (*source, *merged.gain);
    ASSERT_TRUE (c.compile());

    // The sources come first in the unit order, then the device whose self edge stops it all.
    for (const auto& edge : c.record.edges)
        EXPECT_EQ (edge.delay, 0.0);

    EXPECT_FALSE (slow.buildRecord.hasDelayedAudioOutputs);
}
} // namespace tarvex::test
