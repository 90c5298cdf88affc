// The built module under hosts that break the VST3 rules or pass absurd values, as hosts do: set-ups
// it cannot be prepared at. Each call returns at once, and the plug-in plays on.

#include "DirectVst3Host.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvane::render
{
namespace
{
    namespace Vst = Steinberg::Vst;

    constexpr double sampleRate = 48000.0;

    Vst::ProcessSetup setupOf (double rate, Steinberg::int32 maxSamplesPerBlock, Steinberg::int32 mode = Vst::kRealtime)
    {
        return { mode, Vst::kSample32, maxSamplesPerBlock, rate };
    }
} // namespace

// setupProcessing with a rate that is not a positive finite number, or with blocks of fewer than
// one sample, returns at once and is refused with nothing changed, whether the plug-in is fresh or
// has played; once set up sanely, it plays.
TEST (RuleBreakingVst3Host, AnAbsurdSetUpIsRefusedAtOnceAndASaneOneThenPlays)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        double rate;
        Steinberg::int32 maxSamplesPerBlock;
    } absurd[] = { { nan, 512 }, { infinity, 512 }, { -infinity, 512 }, { 0.0, 512 }, { -sampleRate, 512 },
                   { sampleRate, 0 }, { sampleRate, -1 } };

    for (const bool hasPlayed : { false, true })
    {
        SCOPED_TRACE (hasPlayed ? "after playing" : "fresh");
        DirectVst3Host host;
        ASSERT_TRUE (host.isLoaded()) << host.error;
        if (hasPlayed)
        {
            ASSERT_TRUE (host.setupProcessing (Vst::kRealtime, 44100.0, 256));
            ASSERT_TRUE (host.setActive (true));
            EXPECT_TRUE (host.play (8));
            ASSERT_TRUE (host.setActive (false));
        }

        const auto latency = host.latency();
        for (const auto& setup : absurd)
        {
            SCOPED_TRACE (juce::String (setup.rate) + " Hz, blocks of " + juce::String (setup.maxSamplesPerBlock));
            EXPECT_EQ (host.setUp (setupOf (setup.rate, setup.maxSamplesPerBlock)), Steinberg::kResultFalse);
            EXPECT_EQ (host.latency(), latency);
        }

        EXPECT_TRUE (host.setupProcessing (Vst::kRealtime, sampleRate, 512));
        EXPECT_TRUE (host.setActive (true));
        EXPECT_TRUE (host.play (8));
        EXPECT_TRUE (host.setActive (false));
        for (const auto& fault : host.faults())
            ADD_FAILURE() << fault;
    }
}

} // namespace quorvane::render
