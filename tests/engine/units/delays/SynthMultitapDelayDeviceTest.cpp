/*
 * Checks the multitap delay unit through impulse responses: the default pair of taps, the modes
 * that move each side's read by the pan, damping, the eight-tap limit, tempo-synced and clamped
 * tap times, and the limiter and blocker on the feedback. Each test sets values on the data model,
 * then calls commitTaps, which commits the tap list and runs a block, before reading the unit.
 */
#include "DelayTestSupport.h"

#include "catalogue/delays/DataModelMultitapDelayDevice.h"
#include "units/delays/SynthMultitapDelayDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// tap casts the element at an index by reference, so an element that is not a tap throws
// std::bad_cast.
struct Multitap : RuntimeDevice<DataModelMultitapDelayDevice>
{
    Multitap() : RuntimeDevice (5300) {}

    SynthMultitapDelayDevice& multitap() { return dynamic_cast<SynthMultitapDelayDevice&> (*unit); }

    DataModelMultitapDelayTap& tap (int index)
    {
        return dynamic_cast<DataModelMultitapDelayTap&> (*device.getTaps().getElement (index));
    }

    // The tap list and its values committed, as the value pass does.
    void commitTaps()
    {
        device.getTaps().commitValueChanges();
        block();
    }
};

using Hits = std::vector<std::pair<int, float>>;
} // namespace

TEST (SynthMultitapDelayDevice, DefaultTapsPanAndCrossfadeWithTheDrySignal)
{
    Multitap multitap;
    // Five seconds at 48 kHz plus 1024: 240000 + 1024.
    EXPECT_EQ (multitap.multitap().getRingLength(), 241024);

    multitap.commitTaps();
    EXPECT_EQ (multitap.multitap().getTapCount(), 2);

    const auto response = impulseResponse (multitap, 24010);
    // The dry impulse is at full level at 0, the 0.25 s tap at 12000 and the 0.5 s tap at 24000.
    // The taps' levels 0.5 and 0.375 are swapped between the sides.
    EXPECT_EQ (nonZero (response, true), (Hits { { 0, 1.0f }, { 12000, 0.5f }, { 24000, 0.375f } }));
    EXPECT_EQ (nonZero (response, false), (Hits { { 0, 1.0f }, { 12000, 0.375f }, { 24000, 0.5f } }));
}

TEST (SynthMultitapDelayDevice, WideAndSpreadModesMoveTheReadsByThePan)
{
    struct Row
    {
        int mode;
        float pan;
        Frame impulse;
        Hits left, right;
    };

    // One tap of 0.25 s at gain 0.5; wet only.
    const Row rows[] {
        { 1, -1.0f, { 1.0f, 0.5f }, { { 12000, 0.5f } }, {} }, // the right read sits at delay 0 with gain 0
        { 1, 0.5f, { 1.0f, 0.5f }, { { 6000, 0.25f } }, { { 12000, 0.25f } } },
        { 2, 0.5f, { 1.0f, 0.5f }, { { 6000, 0.1875f } }, { { 12000, 0.375f } } }, // reads of the mono sum
        { 0, -1.0f, { 1.0f, 0.5f }, { { 12000, 0.5f } }, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "mode " << row.mode << ", pan " << row.pan);
        Multitap multitap;
        multitap.set (multitap.device.getFeedbackMode(), row.mode);
        multitap.set (multitap.device.getDryWet().generic, 1.0f);
        // Silencing tap 1 leaves only tap 0 in the response.
        multitap.set (multitap.tap (1).getGain(), 0.0f);
        // In mode 1 at pan 0.5 the left read moves to 12000 × 0.5 = 6000 with gain 0.5 × 0.5 =
        // 0.25 of the left impulse 1. The right read stays at 12000 with gain 0.5 on the right
        // impulse 0.5, also 0.25. Mode 2 reads the mono sum 0.75, giving 0.1875 and 0.375.
        multitap.set (multitap.tap (0).getPan(), row.pan);
        multitap.commitTaps();

        const auto response = impulseResponse (multitap, 24010, row.impulse);
        EXPECT_EQ (nonZero (response, true), row.left);
        EXPECT_EQ (nonZero (response, false), row.right);
    }
}

TEST (SynthMultitapDelayDevice, DampingPoleFollowsTheSquaredAmount)
{
    // Amounts of 1 and 0.995 give pole 0, and 0 gives pole 1. In between the pole is exp of a
    // constant times the squared amount over the rate, so 0.5 enters as 0.25.
    EXPECT_EQ (SynthMultitapDelayDevice::dampingPole (1.0f, 48000.0f), 0.0f) << "undamped";
    EXPECT_EQ (SynthMultitapDelayDevice::dampingPole (0.995f, 48000.0f), 0.0f);
    EXPECT_NEAR (SynthMultitapDelayDevice::dampingPole (0.5f, 48000.0f), 0.485982f, 1.0e-6f);
    EXPECT_NEAR (SynthMultitapDelayDevice::dampingPole (0.5f, 48000.0f), std::exp (-138544.23f * 0.25f / 48000.0f), 1.0e-6f);
    EXPECT_EQ (SynthMultitapDelayDevice::dampingPole (0.0f, 48000.0f), 1.0f) << "holds";

    // Fully damped, the wet output holds its last value: silence here.
    Multitap multitap;
    multitap.set (multitap.device.getDamping().generic, 1.0f);
    multitap.set (multitap.device.getDryWet().generic, 1.0f);
    multitap.commitTaps();
    // The mix is fully wet, so not even the dry impulse appears on the left in the whole
    // 24010-sample response.
    EXPECT_TRUE (nonZero (impulseResponse (multitap, 24010), true).empty());
}

TEST (SynthMultitapDelayDevice, OnlyTheFirstEightTapsSound)
{
    Multitap multitap;
    multitap.set (multitap.device.getDryWet().generic, 1.0f);

    // Six taps at 0.02 to 0.07 s, i.e. 960 to 3360 samples, join the default two for eight in all.
    for (int i = 2; i < 8; ++i)
        multitap.device.addTap (0.01f * (float) i, 0.0f);

    // A ninth element, added past addTap's limit.
    const juce::ReferenceCountedObjectPtr<DataModelMultitapDelayTap> ninth (new DataModelMultitapDelayTap (emptyTree()));
    ninth->getTime().getTimeValue().setValue (0.1f);
    // addElement goes around addTap, so the list holds nine elements while the unit takes only
    // eight.
    multitap.device.getTaps().addElement (ninth.get());
    ASSERT_EQ (multitap.device.getTaps().getNumElements(), 9);

    multitap.commitTaps();
    EXPECT_EQ (multitap.multitap().getTapCount(), 8);

    // Within 4810 samples only the six added taps fall. The default taps at 12000 and 24000 lie
    // beyond, and the ninth tap at 0.1 s would sit at 4800.
    const auto response = impulseResponse (multitap, 4810);
    EXPECT_EQ (nonZero (response, true).size(), 6u);
    EXPECT_EQ (response[4800], Frame {}) << "the ninth tap is silent";
}

TEST (SynthMultitapDelayDevice, SyncedTapsAreCutToFiveSeconds)
{
    Multitap multitap;
    multitap.set (multitap.device.getDryWet().generic, 1.0f);
    multitap.set (multitap.tap (1).getGain(), 0.0f);
    auto& time = multitap.tap (0).getTime();
    multitap.set (time.getTempoSync(), true);
    // The tap time is cut to five seconds, so the single hit lands at 240000 with tap 0's gain
    // 0.5.
    multitap.set (time.getNoteFactor(), 32); // 64 s at 120 bpm
    multitap.commitTaps();

    const auto response = impulseResponse (multitap, 240010);
    EXPECT_EQ (nonZero (response, true), (Hits { { 240000, 0.5f } }));
}

TEST (SynthMultitapDelayDevice, TapsFollowTheTempo)
{
    Multitap multitap;
    multitap.set (multitap.device.getDryWet().generic, 1.0f);
    multitap.set (multitap.tap (1).getGain(), 0.0f);
    multitap.set (multitap.tap (0).getTime().getTempoSync(), true);
    multitap.set (multitap.tap (0).getTime().getNoteValue(), 2); // a quarter note

    TransportInfo transport;
    transport.bpm = 150.0;
    multitap.context.transport = &transport;
    // updateTempo lets the unit take the transport's 150 bpm before the taps are committed. A
    // quarter note is then 60 / 150 = 0.4 s, or 19200 samples.
    runCommand (*multitap.unit, CommandIndex::updateTempo);
    multitap.commitTaps();

    EXPECT_EQ (nonZero (impulseResponse (multitap, 20000), true), (Hits { { 19200, 0.5f } })); // 0.4 s
}

TEST (SynthMultitapDelayDevice, FeedbackIsDcBlockedAndSoftLimited)
{
    // Large values are pulled in (4 gives about 3.046), while small ones pass almost unchanged.
    EXPECT_NEAR (SynthMultitapDelayDevice::limitFeedback (4.0f), 3.04638f, 1.0e-5f);
    EXPECT_NEAR (SynthMultitapDelayDevice::limitFeedback (1.0e-3f), 1.0e-3f, 1.0e-9f);

    // A steady input through a tap with feedback: only the tap's own level remains, as the
    // feedback of a constant is blocked.
    Multitap multitap;
    multitap.set (multitap.device.getDryWet().generic, 1.0f);
    multitap.set (multitap.tap (1).getGain(), 0.0f);
    multitap.set (multitap.tap (0).getTime().getTimeValue(), 0.01f);
    multitap.set (multitap.tap (0).getFeedback(), 0.9f);
    multitap.commitTaps();

    Frame out;
    // Ten seconds of constant input let the blocked feedback settle, leaving only tap 0's level:
    // 0.5 left and 0.375 right.
    for (int i = 0; i < 480000; ++i)
        out = multitap.sample ({ 1.0f, 1.0f });

    EXPECT_NEAR (out.left, 0.5f, 0.01f);
    EXPECT_NEAR (out.right, 0.375f, 0.01f);

    // Loud input stays bounded.
    for (int i = 0; i < 48000; ++i)
    {
        // An alternating ±16 left input against a constant 16 right must keep the left output
        // finite and under 40.
        out = multitap.sample ({ i % 2 == 0 ? 16.0f : -16.0f, 16.0f });
        ASSERT_TRUE (std::isfinite (out.left) && std::abs (out.left) < 40.0f) << i;
    }
}
} // namespace tarvex::test
