#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/generators/DataModelCrackleDevice.h"
#include "units/dsp/CrackleImpulseTable.h"
#include "units/generators/SynthCrackleDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvex::test
{
namespace
{
struct Crackle : RuntimeDevice<DataModelCrackleDevice>
{
    explicit Crackle (float minimum = 0.01f, float maximum = 0.01f, int index = 0) : RuntimeDevice (2030)
    {
        set (device.getMinimumInterval(), minimum);
        set (device.getMaximumInterval(), maximum);
        if (index != 0)
        {
            unit->unitIndex = index;
            initialise();
        }
        block();
    }

    void initialise() { runCommand (*unit, CommandIndex::initialise); }
    int countdown() const { return dynamic_cast<const SynthCrackleDevice&> (*unit).getCountdown(); }

    std::vector<Frame> run (int n)
    {
        std::vector<Frame> out ((size_t) n);
        for (auto& frame : out)
            frame = sample ({});
        return out;
    }
};

// The samples at which the output peaks (the clicks' centres): each the largest within +-8
// samples, the first of two equal ones.
std::vector<int> clickCentres (const std::vector<Frame>& out)
{
    std::vector<int> centres;
    const auto level = [&] (size_t i) { return std::abs (out[i].left) + std::abs (out[i].right); };
    for (size_t i = 0; i < out.size(); ++i)
    {
        bool isPeak = level (i) > 1.0e-4f;
        for (size_t j = i >= 8 ? i - 8 : 0; isPeak && j < std::min (out.size(), i + 9); ++j)
            isPeak = j < i ? level (j) < level (i) : level (j) <= level (i);
        if (isPeak)
            centres.push_back ((int) i);
    }
    return centres;
}
} // namespace

TEST (SynthCrackleDevice, EqualLimitsPlaceClicksExactlyTheirIntervalApart)
{
    // 0.01 s x 48 kHz is 480.0 in single precision: no fraction, so every click uses row 0,
    // whose centre tap 15 lands 15 samples after the click starts.
    Crackle crackle;
    const auto out = crackle.run (480 * 5);
    EXPECT_EQ (clickCentres (out), (std::vector<int> { 15, 495, 975, 1455, 1935 }));

    // The first click: gain b = u1 x rate / 44100 (the gain curve at 0.5 is the identity), pan
    // p = u2 (the default pan curve is the identity too), left p b, right (1 - p) b.
    juce::Random random (31337);
    const float b = random.nextFloat() * (float) (48000.0 * 2.26757e-5);
    const float p = random.nextFloat();
    const float centre = juce::SharedResourcePointer<CrackleImpulseTable>()->getRow (0)[15];
    EXPECT_FLOAT_EQ (out[15].left, p * b * centre);
    EXPECT_FLOAT_EQ (out[15].right, (1.0f - p) * b * centre);
}

TEST (SynthCrackleDevice, ReversedLimitsAreSwapped)
{
    Crackle forward (0.002f, 0.02f), reversed (0.02f, 0.002f);
    const auto out = forward.run (9600);
    EXPECT_EQ (out, reversed.run (9600));

    const auto centres = clickCentres (out);
    ASSERT_GT (centres.size(), 4u);
    for (size_t i = 1; i < centres.size(); ++i)
    {
        EXPECT_GE (centres[i] - centres[i - 1], 96 - 1) << i;
        EXPECT_LE (centres[i] - centres[i - 1], 960 + 1) << i;
    }
}

TEST (SynthCrackleDevice, EachUnitIndexHasItsOwnRepeatableSequence)
{
    Crackle first (0.001f, 0.005f), second (0.001f, 0.005f, 1);
    const auto a = first.run (4800);
    EXPECT_NE (a, second.run (4800));

    first.initialise();
    EXPECT_EQ (a, first.run (4800));
}

TEST (SynthCrackleDevice, OffLetsTheRingPlayOutAndStartsNoNewClick)
{
    Crackle crackle;
    crackle.run (1);
    crackle.set (crackle.device.getOn(), false);
    const auto out = crackle.run (48000);
    EXPECT_EQ (clickCentres (out), std::vector<int> { 14 }) << "the click started at sample 0 plays out";
    for (size_t i = 32; i < out.size(); ++i)
        ASSERT_EQ (out[i], Frame {}) << i;

    // The countdown rests at 0 while off, however long; on again, the next click starts at once.
    EXPECT_EQ (crackle.countdown(), 0);
    crackle.set (crackle.device.getOn(), true);
    EXPECT_EQ (clickCentres (crackle.run (480)), std::vector<int> { 15 });
}
} // namespace tarvex::test
