/*
 * Tests a smoother that moves its value towards a target by value += (target - value) times
 * coefficient. The target is read through a pointer or passed to stepTowards. Once bound to an
 * engine context, the coefficient comes from the context's table for the smoother's speed; with
 * smoothing off it points at a coefficient of one instead. A step uses the coefficient read at the
 * step before, and restart makes the next step land on the target. ParameterSmootherList binds
 * every smoother it holds, including ones added after its bind.
 */
#include "runtime/EngineContext.h"
#include "runtime/ParameterSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace tarvex::test
{
namespace
{
    // Gives the context its rate before binding, so each test starts from a bound smoother whose
    // table already holds coefficients; target is the field the smoother reads at each step.
    struct BoundSmoother
    {
        explicit BoundSmoother (int speed, double rate = 48000.0) : smoother (speed, &target)
        {
            context.setEngineRate (rate);
            smoother.bind (context);
        }

        EngineContext context;
        float target = 0.0f;
        ParameterSmoother smoother;
    };
} // namespace

TEST (ParameterSmoother, UnboundSmootherLandsOnItsTargetAtEveryStep)
{
    float target = 0.0f;
    ParameterSmoother smoother (2, &target, 5.0f);
    smoother.setSmoothingEnabled (true);

    for (const float t : { 1.0f, -3.0f, 0.25f, 100.0f })
    {
        target = t;
        EXPECT_EQ (smoother.step(), t);
    }
}

TEST (ParameterSmoother, RestartLandsOnTheTargetThenGlidesAtTheSpeedsCoefficient)
{
    // Each speed's coefficient at 48000 Hz is the listed rate over 48000: speed 1 gives 256 /
    // 48000, about 0.00533, and speed 0 gives 1102.5 / 48000, about 0.023.
    const struct { int speed; float rate; } speeds[] { { 1, 256.0f }, { 2, 100.0f }, { 3, 33.075f }, { 4, 10.0f }, { 0, 1102.5f } };

    for (const auto& s : speeds)
    {
        BoundSmoother fixture (s.speed);
        auto& smoother = fixture.smoother;
        // Arbitrary value and coefficient, so that landing on 0.8 after restart owes nothing to
        // either of them.
        smoother.value = 123.0f;
        smoother.stepCoefficient = 0.5f;

        smoother.restart();
        fixture.target = 0.8f;
        EXPECT_EQ (smoother.step(), 0.8f) << "speed " << s.speed;

        fixture.target = 0.2f;
        const float k = static_cast<float> (s.rate / 48000.0);
        // For speed 4 this is 0.8 - 0.6 times 10 / 48000, about 0.799875.
        EXPECT_FLOAT_EQ (smoother.step(), 0.8f + (0.2f - 0.8f) * k) << "speed " << s.speed;
    }
}

TEST (ParameterSmoother, StepUsesTheCoefficientReadAtThePreviousStep)
{
    BoundSmoother fixture (4);
    auto& smoother = fixture.smoother;
    smoother.restart();
    fixture.target = 1.0f;
    smoother.step(); // lands on 1, now gliding at speed 4

    smoother.setSmoothingEnabled (false);
    fixture.target = 0.0f;
    EXPECT_FLOAT_EQ (smoother.step(), 1.0f - 10.0f / 48000.0f) << "the glide coefficient was read last step";
    EXPECT_EQ (smoother.step(), 0.0f);
}

TEST (ParameterSmoother, SpeedChangeKeepsASmootherThatIsOffUnsmoothed)
{
    BoundSmoother fixture (1);
    auto& smoother = fixture.smoother;
    smoother.setSmoothingEnabled (false);

    // While smoothing is off, a speed change updates the speed and its table entry but leaves the
    // active coefficient at one; here speed 4 maps to entry 0 and speed 2 to entry 2.
    smoother.setSpeed (4);
    EXPECT_EQ (smoother.speed, 4);
    EXPECT_EQ (smoother.speedCoefficient, &fixture.context.smoothingCoefficients[0]);
    EXPECT_EQ (smoother.activeCoefficient, &smoother.one);

    for (const float t : { 0.5f, -0.5f, 2.0f })
    {
        fixture.target = t;
        // The first step after the target moves may still use the coefficient read before, so the
        // second step is the one checked.
        smoother.step();
        EXPECT_EQ (smoother.step(), t);
    }

    smoother.setSmoothingEnabled (true);
    EXPECT_EQ (smoother.activeCoefficient, &fixture.context.smoothingCoefficients[0]);

    smoother.setSpeed (2);
    EXPECT_EQ (smoother.activeCoefficient, &fixture.context.smoothingCoefficients[2]);
}

// A glide ends exactly on its target, however close single precision lets it get: a switch to 0
// or 1 gives exactly 0 or 1 (a dry path that is the input bit for bit, a wet path that is silent),
// at every speed and rate, from anywhere. As on the audio thread, denormals are flushed.
TEST (ParameterSmoother, AGlideLandsExactlyOnItsTarget)
{
    const juce::ScopedNoDenormals noDenormals;
    const std::pair<float, float> glides[] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.3f, 1.0f }, { 1.0f, 0.25f }, { -2.0f, 0.7f } };

    for (const int speed : { 0, 1, 2, 3, 4 })
        for (const double rate : { 44100.0, 48000.0, 384000.0 })
            for (const auto& [from, to] : glides)
            {
                SCOPED_TRACE ("speed " + juce::String (speed) + " at " + juce::String (rate) + " Hz, " + juce::String (from) + " to " + juce::String (to));
                BoundSmoother fixture (speed, rate);
                auto& smoother = fixture.smoother;
                smoother.restart();
                fixture.target = from;
                smoother.step();
                fixture.target = to;

                // Far more steps than any of these glides needs (about 100 / coefficient).
                for (int i = 0; i < 10'000'000 && smoother.value != to; ++i)
                {
                    const auto before = smoother.value;
                    smoother.step();
                    // Each step must keep or narrow the distance to the target, so an overshoot or
                    // a step away fails at once.
                    ASSERT_LE (std::abs (smoother.value - to), std::abs (before - to)); // never away from the target
                }
                // The loop ends on landing or after 10 million steps, and the landing is checked
                // exactly, not within a tolerance.
                EXPECT_EQ (smoother.value, to);
                EXPECT_EQ (smoother.step(), to); // and stays there
            }
}

// While its target moves, a smoother is the plain one-pole glide, bit for bit, however slowly the
// target moves: a target moving by less than single precision can step a glide (slow LFOs,
// followers, automation) must keep its lag rather than be landed on at every step.
TEST (ParameterSmoother, AMovingTargetIsGlidedTowardsBitForBitAsTheOnePoleGlide)
{
    const juce::ScopedNoDenormals noDenormals;
    constexpr double twoPi = 6.283185307179586;

    struct Motion { const char* name; std::function<float (int)> target; };
    const Motion motions[] = {
        { "0.1 Hz sine", [] (int n) { return 0.5f + 0.5f * (float) std::sin (twoPi * 0.1 * n / 192000.0); } },
        { "0.5 Hz sine", [] (int n) { return 0.5f + 0.5f * (float) std::sin (twoPi * 0.5 * n / 48000.0); } },
        { "2 Hz sine", [] (int n) { return 0.8f * (float) std::sin (twoPi * 2.0 * n / 44100.0); } },
        { "ramp of 1e-9 a step", [] (int n) { return 0.25f + 1.0e-9f * (float) n; } },
        { "ramp down to 0 and on", [] (int n) { return 1.0f - 2.0e-6f * (float) n; } },
        { "steps of one ulp near 1", [] (int n) { return std::nextafter (0.999f, 2.0f) + (float) (n % 7) * 6.0e-8f; } },
    };

    for (const int speed : { 1, 4 })
        for (const double rate : { 44100.5, 192000.0 })
            for (const auto& motion : motions)
            {
                SCOPED_TRACE (juce::String (motion.name) + ", speed " + juce::String (speed) + " at " + juce::String (rate) + " Hz");
                BoundSmoother fixture (speed, rate);
                auto& smoother = fixture.smoother;
                // The speed's coefficient at this rate, read straight from the context's table.
                const float coefficient = *fixture.context.smoothingCoefficientForSpeed (speed);

                // The reference glide starts from the smoother's own value and step coefficient,
                // and switches to the speed's coefficient after its first step, as a smoother does
                // when it uses the coefficient read at the step before.
                float glide = smoother.value, glideCoefficient = smoother.stepCoefficient;
                int moved = 0;

                for (int n = 0; n < 1'000'000; ++n)
                {
                    const float target = motion.target (n);
                    // Both glides skip steps whose target did not change. The 1e-9 ramp from 0.25
                    // rounds to a new float only about every 30 steps, because one ulp there is
                    // about 3e-8.
                    if (target == fixture.target && n > 0)
                        continue; // only steps whose target moved
                    fixture.target = target;
                    glide = glide + (target - glide) * glideCoefficient;
                    glideCoefficient = coefficient;
                    ASSERT_EQ (smoother.step(), glide) << "step " << moved;
                    ++moved;
                }
                // More than 1000 moved steps, so each motion is checked over many steps.
                EXPECT_GT (moved, 1000);
            }
}

TEST (ParameterSmoother, BoundBeforeTheFirstRateItHoldsStill)
{
    EngineContext context; // no engine rate yet: every coefficient is 0
    float target = 0.0f;
    ParameterSmoother smoother (1, &target);
    smoother.bind (context);

    target = 0.7f;
    EXPECT_EQ (smoother.step(), 0.7f); // the construction coefficient of 1 is used once
    target = 0.1f;
    EXPECT_EQ (smoother.step(), 0.7f);
    EXPECT_EQ (smoother.step(), 0.7f);
}

TEST (ParameterSmoother, StepTowardsFollowsAValuePassedIn)
{
    BoundSmoother fixture (3);
    // Built with no target pointer and stepped only through stepTowards, at the same speed and
    // context as the fixture's smoother.
    ParameterSmoother byValue (3, nullptr);
    byValue.bind (fixture.context);

    // The repeated -0.4 checks a step whose target did not move.
    for (const float t : { 0.3f, 0.9f, -0.4f, -0.4f })
    {
        fixture.target = t;
        EXPECT_EQ (byValue.stepTowards (t), fixture.smoother.step());
    }
}

TEST (ParameterSmootherList, BindsEverySmootherIncludingOnesAddedLater)
{
    EngineContext context;
    context.setEngineRate (44100.0);
    float target = 0.0f;
    ParameterSmoother early (1, &target), late (3, &target), off (2, &target);
    off.setSmoothingEnabled (false);

    ParameterSmootherList list;
    list.add (&early);
    list.add (&off);
    // Before the bind the list has no context, and a smoother's active coefficient is its own step
    // coefficient.
    EXPECT_EQ (list.getContext(), nullptr);
    EXPECT_EQ (early.activeCoefficient, &early.stepCoefficient);

    list.bind (context);
    // Added after the bind: the checks below require the list to bind it as it is added.
    list.add (&late);

    EXPECT_EQ (list.getContext(), &context);
    for (auto* smoother : { &early, &late, &off })
    {
        EXPECT_EQ (smoother->context, &context);
        EXPECT_EQ (smoother->speedCoefficient, context.smoothingCoefficientForSpeed (smoother->speed));
    }
    EXPECT_EQ (early.activeCoefficient, early.speedCoefficient);
    EXPECT_EQ (late.activeCoefficient, late.speedCoefficient);
    // A smoother with smoothing off keeps the coefficient of one after binding.
    EXPECT_EQ (off.activeCoefficient, &off.one);
}
} // namespace tarvex::test
