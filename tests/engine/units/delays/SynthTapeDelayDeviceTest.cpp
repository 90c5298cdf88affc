/*
 * Checks the tape delay unit: its line length and five-second hold, saturation in the feedback
 * path only, the dry/wet law, ping-pong routing, the clear on a stereo mode change, and the filter
 * on the wet path. Filter tests compare the unit sample by sample with a state variable filter or
 * a single-sample ladder filter set up the same way. They also require a type change, reset or
 * prepare to leave the filter in the same cleared state as a new device.
 */
#include "DelayTestSupport.h"

#include "catalogue/delays/DataModelTapeDelayDevice.h"
#include "units/delays/SynthTapeDelayDevice.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvex::test
{
namespace
{
using Type = DataModelTapeDelayDevice::FilterType;

struct TapeDelay : RuntimeDevice<DataModelTapeDelayDevice>
{
    explicit TapeDelay (double rate = 48000.0) : RuntimeDevice (5000, rate) {}

    SynthTapeDelayDevice& tape() { return dynamic_cast<SynthTapeDelayDevice&> (*unit); }

    // Wet only, no feedback, read at once: the wet signal is the filtered input.
    void filterOnly (int type, float q = 0.3f, float drive = 0.0f)
    {
        setDuration (device.getDelayTime(), 0.0f);
        set (device.getDryWet().generic, 1.0f);
        set (device.getFilterType(), type);
        // The cutoff is fixed at 2000 Hz, the value the reference filters below are set to.
        set (device.getCutoff().frequency, 2000.0f);
        set (device.getQ().generic, q);
        set (device.getDrive().generic, drive);
        block();
    }

    // Feeds x left and -x right and returns only the left outputs; right-channel checks call
    // sample directly.
    std::vector<float> run (const std::vector<float>& input)
    {
        std::vector<float> out;
        for (const float x : input)
            out.push_back (sample ({ x, -x }).left);
        return out;
    }
};
} // namespace

TEST (SynthTapeDelayDevice, LineHoldsFiveSecondsAndTheTimeIsHeldThere)
{
    TapeDelay tape;
    EXPECT_EQ (tape.tape().getLineLength(), 241024);
    EXPECT_EQ (TapeDelay (44100.0).tape().getLineLength(), 221524);

    setSyncedDuration (tape.device.getDelayTime(), 32); // 64 s at 120 bpm
    tape.set (tape.device.getDryWet().generic, 1.0f);
    tape.block();

    // 64 s synced is held at 240000 samples, where the single repeat arrives at level 1 with
    // nothing else above 1e-6.
    const auto response = impulseResponse (tape, 240010);
    EXPECT_EQ (nonZero (response, true, 1.0e-6f), (std::vector<std::pair<int, float>> { { 240000, 1.0f } }));
}

TEST (SynthTapeDelayDevice, UnfilteredRepeatsSaturateOnlyInTheFeedback)
{
    TapeDelay tape;
    setDuration (tape.device.getDelayTime(), 0.01f);
    tape.set (tape.device.getFeedback().generic, 0.5f);
    tape.set (tape.device.getDryWet().generic, 1.0f);
    tape.block();

    // Left impulse 2 and right impulse -1, with a 10 ms delay: 480 samples between repeats.
    const auto response = impulseResponse (tape, 1500, { 2.0f, -1.0f });
    const auto repeats = nonZero (response, true, 1.0e-4f);
    ASSERT_EQ (repeats.size(), 3u);
    EXPECT_EQ (repeats[0].first, 480);
    EXPECT_NEAR (repeats[0].second, 2.0f, 1.0e-5f) << "the first repeat is the input as it was";
    EXPECT_EQ (repeats[1].first, 960);
    // Each pass through the feedback scales by 0.5 and then applies tanh: tanh(2 × 0.5) = tanh(1)
    // at 960, then tanh(tanh(1) × 0.5) at 1440, and tanh(-1 × 0.5) on the right.
    EXPECT_NEAR (repeats[1].second, std::tanh (1.0f), 1.0e-5f);
    EXPECT_NEAR (repeats[2].second, std::tanh (std::tanh (1.0f) * 0.5f), 1.0e-5f);
    EXPECT_NEAR (response[960].right, std::tanh (-0.5f), 1.0e-5f);
}

TEST (SynthTapeDelayDevice, DryWetCrossfadesWithBothAtFullLevelInTheMiddle)
{
    // Rows are amount, dry level and wet level. They fit dry = min(1, 2(1 - amount)) and wet =
    // min(1, 2 × amount); 0.25 gives dry 1 and wet 0.5.
    const std::tuple<float, float, float> rows[] { { 0.5f, 1.0f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f }, { 0.25f, 1.0f, 0.5f } };

    for (const auto& [amount, dry, wet] : rows)
    {
        SCOPED_TRACE (amount);
        TapeDelay tape;
        setDuration (tape.device.getDelayTime(), 0.001f);
        tape.set (tape.device.getDryWet().generic, amount);
        tape.block();

        const auto response = impulseResponse (tape, 60);
        EXPECT_NEAR (response[0].left, dry, 1.0e-6f);
        // The 1 ms delay puts the wet impulse at sample 48.
        EXPECT_NEAR (response[48].right, wet, 1.0e-5f);
    }

    // Switched off (live), the wet part fades and only the dry signal remains.
    TapeDelay off;
    setDuration (off.device.getDelayTime(), 0.001f);
    off.set (off.device.getOn(), false);
    off.block();
    // Switched off, the wet part at sample 48 is already at 0 within the first 60-sample response.
    EXPECT_NEAR (impulseResponse (off, 60)[48].left, 0.0f, 1.0e-6f);
}

TEST (SynthTapeDelayDevice, PingPongRepeatsLeftThenRightThenStops)
{
    TapeDelay tape;
    setDuration (tape.device.getDelayTime(), 0.01f);
    tape.set (tape.device.getStereoMode(), 1);
    tape.set (tape.device.getDryWet().generic, 1.0f);
    tape.block();

    const auto response = impulseResponse (tape, 2000, { 1.0f, 0.5f });
    const auto left = nonZero (response, true, 1.0e-5f);
    const auto right = nonZero (response, false, 1.0e-5f);
    ASSERT_EQ (left.size(), 1u);
    ASSERT_EQ (right.size(), 1u);
    EXPECT_EQ (left[0].first, 480);
    // The impulses are 1 left and 0.5 right, so the mono sum (1 + 0.5) / 2 = 0.75 repeats on the
    // left at 480 and then once on the right at 960. No feedback is set.
    EXPECT_NEAR (left[0].second, 0.75f, 1.0e-5f) << "the mono sum";
    EXPECT_EQ (right[0].first, 960);
    EXPECT_NEAR (right[0].second, 0.75f, 1.0e-5f);
}

TEST (SynthTapeDelayDevice, StereoModeChangeClearsTheLineAtTheNextBlock)
{
    TapeDelay tape;
    setDuration (tape.device.getDelayTime(), 0.01f);
    tape.set (tape.device.getDryWet().generic, 1.0f);
    tape.block();
    // An impulse fills the line first, so the silence after the mode change must come from the
    // clear.
    impulseResponse (tape, 100);

    tape.set (tape.device.getStereoMode(), 1);
    tape.block();

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (tape.sample ({}), Frame {}) << i;
}

TEST (SynthTapeDelayDevice, StateVariableTypesSetTheirResonancePerStage)
{
    // With q 1.0 the 12 dB types run one stage at resonance 3, and the 24 dB types run two stages
    // at 1.5 each.
    const std::tuple<int, int, float> rows[] {
        { Type::lp12, StateVariableFilter::lowPass, 3.0f }, { Type::lp24, StateVariableFilter::lowPass, 1.5f },
        { Type::bp12, StateVariableFilter::bandPass, 3.0f }, { Type::bp24, StateVariableFilter::bandPass, 1.5f },
        { Type::hp12, StateVariableFilter::highPass, 3.0f }, { Type::hp24, StateVariableFilter::highPass, 1.5f },
    };

    for (const auto& [type, svfType, resonance] : rows)
    {
        SCOPED_TRACE (type);
        TapeDelay tape;
        tape.filterOnly (type, 1.0f);
        tape.sample ({ 0.5f, 0.5f });

        // The filter's settings are read straight from the unit after one sample.
        EXPECT_EQ (tape.tape().filter.type, svfType);
        EXPECT_FLOAT_EQ (tape.tape().filter.resonance, resonance);
        EXPECT_FLOAT_EQ (tape.tape().filter.cutoff, 2000.0f);

        // Left runs on slots 0 (and 1), right on 2 (and 3): the channels filter alike.
        const auto input = noise (256);
        const auto twoStages = type == Type::lp24 || type == Type::bp24 || type == Type::hp24;
        // The reference has two slots, matching one channel of the unit. Two-stage types feed slot
        // 1 into slot 0.
        StateVariableFilter reference;
        reference.type = svfType;
        reference.prepare (2, 48000.0);
        reference.setCutoffAndResonance (2000.0f, resonance);

        // Reconfiguring and resetting clears the unit's filter, so it starts from the same state
        // as the freshly prepared reference.
        tape.filterOnly (type, 1.0f);
        runCommand (*tape.unit, CommandIndex::resetState);

        for (const float x : input)
        {
            const auto out = tape.sample ({ x, -x });
            const float expected = twoStages ? reference.processSample (0, reference.processSample (1, x)) : reference.processSample (0, x);
            ASSERT_NEAR (out.left, expected, 1.0e-6f);
            // The right channel, fed -x, must give the negated left output.
            ASSERT_NEAR (out.right, -expected, 1.0e-6f);
        }
    }
}

TEST (SynthTapeDelayDevice, VintageTypesRunTheLadderOneSampleAtATimeWithItsDrive)
{
    const std::pair<int, juce::dsp::LadderFilterMode> rows[] {
        { Type::vintageLp12, juce::dsp::LadderFilterMode::LPF12 },
        { Type::vintageLp24, juce::dsp::LadderFilterMode::LPF24 },
        { Type::vintageHp12, juce::dsp::LadderFilterMode::HPF12 },
        { Type::vintageHp24, juce::dsp::LadderFilterMode::HPF24 },
    };

    for (const auto& [type, mode] : rows)
    {
        SCOPED_TRACE (type);
        TapeDelay tape;
        tape.filterOnly (type, 0.4f, 0.5f);

        SingleSampleLadderFilter reference;
        // One channel in blocks of 32, reset after setup, so the ladder starts from a cleared
        // state like the freshly configured unit.
        reference.prepare ({ 48000.0, 32, 1 });
        reference.setMode (mode);
        reference.setCutoffFrequencyHz (2000.0f);
        reference.setResonance (0.4f);
        reference.setDrive (6.0f); // 10 x 0.5 + 1
        reference.reset();

        // The same noise feeds both, one sample at a time. The unit's left output must match the
        // ladder's channel 0.
        for (const float x : noise (512))
            ASSERT_NEAR (tape.sample ({ x, x }).left, reference.processSingleSample (x, 0), 1.0e-6f);
    }
}

TEST (SynthTapeDelayDevice, TypeChangePrepareAndResetStartTheFilterFromClearedState)
{
    const auto input = noise (300);

    for (const int type : { Type::lp24, Type::vintageHp12 })
    {
        TapeDelay fresh;
        fresh.filterOnly (type, 0.8f, 0.3f);
        // A fresh device's output on this input is the expectation for every restart path.
        const auto expected = fresh.run (input);

        // Each path first fills the filter with 200 samples of other noise. The type change passes
        // through a different type and back, reset sends resetState, and prepare re-prepares the
        // unit at 48 kHz and runs a block.
        const std::pair<const char*, std::function<void (TapeDelay&)>> restarts[] {
            { "type change", [type] (TapeDelay& t) { t.filterOnly (type == Type::lp24 ? Type::hp12 : Type::vintageLp24, 0.8f, 0.3f); t.run (noise (200, 7)); t.filterOnly (type, 0.8f, 0.3f); } },
            { "reset", [type] (TapeDelay& t) { t.filterOnly (type, 0.8f, 0.3f); t.run (noise (200, 7)); runCommand (*t.unit, CommandIndex::resetState); } },
            { "prepare", [type] (TapeDelay& t) { t.filterOnly (type, 0.8f, 0.3f); t.run (noise (200, 7)); t.unit->prepare (48000.0); t.block(); } },
        };

        for (const auto& [name, restart] : restarts)
        {
            SCOPED_TRACE (testing::Message() << type << " " << name);
            TapeDelay tape;
            restart (tape);
            const auto out = tape.run (input);

            // Any filter state kept across the restart would pull the output away from the fresh
            // run by more than 1e-6.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR (out[i], expected[i], 1.0e-6f) << i;
        }
    }
}
} // namespace tarvex::test
