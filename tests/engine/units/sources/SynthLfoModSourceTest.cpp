#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelLfoModSource.h"
#include "runtime/TransportInfo.h"
#include "units/sources/SynthLfoModSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace tarvex::test
{
namespace
{
using Shape = DataModelLfoModSource::Shape;

// At 1 Hz (the rate's first end) unless set otherwise, the user curve committed. At 65536 Hz the
// phase steps of power-of-two rates are exact, so cycle edges fall on known samples.
constexpr double exactRate = 65536.0;

struct Lfo : RuntimeControlSource<DataModelLfoModSource, SynthLfoModSource>
{
    explicit Lfo (int shape = Shape::sine, bool bipolar = true, double rate = 48000.0) : RuntimeControlSource (200, rate)
    {
        source.getCurve().commitValueChanges();
        set (source.getShape(), shape);
        set (source.getBipolar(), bipolar);
        block();
    }

    void setRate (float hz)
    {
        set (source.getRate().from.getTimeValue(), hz);
        block();
    }

    void tempo (double bpm, double ppq, bool playing)
    {
        const TransportInfo transport { bpm, ppq, playing };
        context.transport = &transport;
        runWithTargets (runtime, CommandIndex::updateTempo);
        context.transport = nullptr;
    }

    void initialiseAs (int unitIndex)
    {
        runtime.unitIndex = unitIndex;
        runCommand (runtime, CommandIndex::initialise);
    }

    std::vector<float> samples (int n)
    {
        std::vector<float> values;
        for (int i = 0; i < n; ++i)
            values.push_back (sample());
        return values;
    }
};
} // namespace

TEST (SynthLfoModSource, ShapesOverOneCycle)
{
    // 1 Hz at 48 kHz, bipolar sine: a quarter cycle is 12000 samples.
    Lfo sine;
    EXPECT_EQ (sine.sample(), 0.0f);
    EXPECT_NEAR (sine.run (12000), 0.5f, 1.0e-6f);
    EXPECT_NEAR (sine.run (24000), -0.5f, 1.0e-6f);

    struct Case
    {
        int shape;
        bool bipolar;
        double cycles; // where in the cycle
        float expected;
    };

    const Case cases[] = {
        { Shape::sine, false, 0.0, 0.5f },         { Shape::sine, false, 0.25, 1.0f },      { Shape::sine, false, 0.75, 0.0f },
        { Shape::triangle, false, 0.25, 0.5f },    { Shape::triangle, false, 0.5, 1.0f },   { Shape::triangle, true, 0.75, 0.0f },
        { Shape::saw, false, 0.25, 0.25f },        { Shape::saw, true, 0.75, 0.25f },       { Shape::saw, false, 1.0, 0.0f },
        { Shape::square, false, 0.0, 0.0f },       { Shape::square, false, 0.5 - 1.0 / exactRate, 0.0f },
        { Shape::square, false, 0.5, 1.0f },       { Shape::square, false, 1.0 - 1.0 / exactRate, 1.0f },
        { Shape::square, false, 1.0, 0.0f },       { Shape::square, true, 0.5, 0.5f },
        { Shape::custom, false, 0.25, 0.5f },      { Shape::custom, false, 0.5, 1.0f },     { Shape::custom, true, 0.75, 0.0f },
    };

    for (const auto& c : cases)
    {
        Lfo lfo (c.shape, c.bipolar, exactRate);
        const int index = (int) (c.cycles * exactRate);
        EXPECT_NEAR (lfo.run (index + 1), c.expected, 1.0e-6f) << "shape " << c.shape << " at " << c.cycles;
    }
}

TEST (SynthLfoModSource, DepthScalesAndPhaseOffsetShifts)
{
    for (const bool bipolar : { true, false })
    {
        Lfo lfo (Shape::sine, bipolar);
        lfo.set (lfo.source.getDepth().generic, 0.5f);
        const auto cycle = lfo.samples (48000);
        const auto [low, high] = std::minmax_element (cycle.begin(), cycle.end());
        EXPECT_NEAR (*low, bipolar ? -0.25f : 0.0f, 1.0e-5f);
        EXPECT_NEAR (*high, bipolar ? 0.25f : 0.5f, 1.0e-5f);
    }

    Lfo lfo;
    lfo.set (lfo.source.getPhaseOffset(), 0.25f);
    lfo.block();
    EXPECT_NEAR (lfo.sample(), 0.5f, 1.0e-6f); // the top

    lfo.publish();
    EXPECT_NEAR (lfo.source.displayPhase, 0.25f, 1.0e-6f);
    EXPECT_NEAR (lfo.source.getCurve().playPosition, 0.25f, 1.0e-6f);
}

TEST (SynthLfoModSource, RandomShapesDrawOncePerCycleFromTheUnitsOwnSequence)
{
    constexpr int cycle = 512;
    Lfo lfo (Shape::sampleAndHold, false, exactRate);
    lfo.setRate (128.0f);
    lfo.initialiseAs (3);

    juce::Random expected (3 + SynthLfoModSource::seedOffset);
    EXPECT_EQ (lfo.runtime.getRandomValue(), expected.nextFloat());

    const auto first = lfo.samples (cycle * 4);

    for (int i = 0; i < 4; ++i)
    {
        const auto begin = first.begin() + i * cycle;
        EXPECT_EQ (std::set<float> (begin, begin + cycle).size(), 1u) << i;
    }

    EXPECT_EQ (std::set<float> (first.begin(), first.end()).size(), 4u);

    lfo.initialiseAs (3);
    EXPECT_EQ (lfo.samples (cycle * 4), first);
    lfo.initialiseAs (4);
    EXPECT_NE (lfo.samples (cycle * 4), first);

    // The ramped shape moves from each value to the next over a cycle.
    lfo.set (lfo.source.getShape(), (int) Shape::smoothRandom);
    lfo.block();
    lfo.initialiseAs (3);
    const float r0 = lfo.runtime.getRandomValue(), r1 = lfo.runtime.getNextRandomValue();
    EXPECT_EQ (lfo.sample(), r0);
    EXPECT_NEAR (lfo.run (cycle / 2), r0 + (r1 - r0) * 0.5f, 1.0e-6f);
    lfo.run (cycle / 2 - 1);
    EXPECT_EQ (lfo.runtime.getRandomValue(), r1);

    lfo.publish();
    EXPECT_EQ (lfo.source.randomValue, r1);
}

TEST (SynthLfoModSource, RetriggerRestartsThePhaseOnlyWhenSet)
{
    Lfo lfo (Shape::saw, false);
    lfo.run (1200);
    lfo.note (CommandIndex::noteOn);
    EXPECT_NEAR (lfo.sample(), 1200.0f / 48000.0f, 1.0e-6f);

    lfo.set (lfo.source.getRetrigger(), true);
    lfo.note (CommandIndex::noteOn);
    EXPECT_EQ (lfo.sample(), 0.0f);

    // The ramped random shape carries on from where it stands: two equal LFOs, one retriggered,
    // agree on the next sample and part after it.
    Lfo plain (Shape::smoothRandom, false), retriggered (Shape::smoothRandom, false);
    for (auto* l : { &plain, &retriggered })
    {
        l->set (l->source.getRetrigger(), true);
        l->setRate (10.0f);
        l->initialiseAs (7);
        l->run (1700);
    }

    retriggered.note (CommandIndex::noteOn);
    EXPECT_NEAR (retriggered.sample(), plain.sample(), 1.0e-6f);
    EXPECT_NE (retriggered.run (100), plain.run (100));
}

TEST (SynthLfoModSource, TransportSyncLocksThePhaseToTheSongPositionWhilePlaying)
{
    Lfo lfo (Shape::saw, false);
    auto& rate = lfo.source.getRate();
    lfo.set (lfo.source.getTransportSync(), true);
    lfo.set (rate.from.getTempoSync(), true);
    lfo.set (rate.from.getNoteValue(), 2); // a quarter note: 2 Hz at 120 bpm, one cycle a beat
    lfo.set (rate.position, 1.0f);          // the free rate's other end is not used in sync
    lfo.block();

    // Stopped: the synced rate with a free-running phase.
    lfo.run (100);
    lfo.tempo (120.0, 3.3, false);
    const float before = lfo.sample();
    EXPECT_NEAR (lfo.sample() - before, 2.0f / 48000.0f, 1.0e-6f);

    // Playing: the phase is the song position in cycles, in 0..1 also in a pre-roll.
    for (const auto& [ppq, phase] : { std::pair { 1.3, 0.3f }, std::pair { 7.0, 0.0f }, std::pair { -0.2, 0.8f }, std::pair { -2.75, 0.25f } })
    {
        lfo.tempo (120.0, ppq, true);
        EXPECT_NEAR (lfo.sample(), phase, 1.0e-5f) << ppq;
    }

    lfo.tempo (60.0, 0.25, true); // a quarter note is one cycle a beat at any tempo
    EXPECT_NEAR (lfo.sample(), 0.25f, 1.0e-5f);
    EXPECT_NEAR (lfo.sample() - 0.25f, 1.0f / 48000.0f, 1.0e-6f);
}
} // namespace tarvex::test
