/*
 * Drives an octaver through the RuntimeDevice fixture and checks its rendered output. Each octave
 * gain alone must put energy at the expected sub-frequency of a 100 Hz sine, and silence must stay
 * exactly zero. Dry gain alone must scale the input, and switching the device off must return the
 * dry input once the sub tones die out.
 */
#include "engine/units/pitch/PitchTestSupport.h"

#include "catalogue/pitch/DataModelOctaverDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct Octaver : RuntimeDevice<DataModelOctaverDevice>
{
    Octaver() : RuntimeDevice (6030) {}

    // Sets the dry, first-octave and second-octave gains together, so each test picks exactly
    // which paths sound.
    void gains (float dry, float first, float second)
    {
        set (device.getDryGain().gain, dry);
        set (device.getFirstOctaveGain().gain, first);
        set (device.getSecondOctaveGain().gain, second);
    }
};

constexpr double rate = 48000.0;
// 9600 samples is 0.2 s at 48 kHz; tone levels are measured from there on.
constexpr size_t settled = 9600;
} // namespace

TEST (SynthOctaverDevice, OctavesBelowAHundredHertz)
{
    {
        Octaver octaver;
        octaver.gains (0.0f, 1.0f, 0.0f);
        const auto out = render (octaver, sine (100.0, rate, 96000, 0.25f)).left;

        const double at50 = windowedToneLevel (out, 50.0, rate, settled);
        EXPECT_GT (at50, 0.01);
        for (const double other : { 25.0, 75.0, 100.0, 150.0 })
            EXPECT_GT (at50, windowedToneLevel (out, other, rate, settled)) << other;
        // The first-octave path must not leak the second octave's 25 Hz: it must stay below 1% of
        // the 50 Hz level.
        EXPECT_LT (windowedToneLevel (out, 25.0, rate, settled), 0.01 * at50);
    }
    {
        Octaver octaver;
        octaver.gains (0.0f, 0.0f, 1.0f);
        const auto out = render (octaver, sine (100.0, rate, 96000, 0.25f)).left;

        const double at25 = windowedToneLevel (out, 25.0, rate, settled);
        const double at50 = windowedToneLevel (out, 50.0, rate, settled);
        EXPECT_GT (at25, 0.005);
        // With only the second-octave gain up, 25 Hz and 50 Hz must come out within 3 dB of each
        // other.
        EXPECT_NEAR (decibels (at25 / at50), 0.0, 3.0);
    }
}

TEST (SynthOctaverDevice, SilenceStaysSilentAndZeroOctavesGiveTheScaledDryInput)
{
    {
        Octaver octaver;
        const auto out = render (octaver, std::vector<float> (4800, 0.0f));
        for (const float y : out.left)
            ASSERT_EQ (y, 0.0f);
    }
    {
        Octaver octaver;
        octaver.gains (0.5f, 0.0f, 0.0f);
        const auto input = sine (100.0, rate, 9600);
        const auto out = render (octaver, input);
        for (size_t n = 2400; n < input.size(); ++n)
        {
            ASSERT_NEAR (out.left[n], 0.5f * input[n], 1.0e-6f) << n;
            ASSERT_NEAR (out.right[n], 0.5f * input[n], 1.0e-6f) << n;
        }
    }
}

TEST (SynthOctaverDevice, OffGlidesToTheDryInputWhileTheSubDecays)
{
    Octaver octaver;
    octaver.gains (0.3f, 1.0f, 1.0f);
    const auto input = sine (100.0, rate, 96000);
    // Two seconds of input, so both sub tones are sounding when the device is switched off.
    render (octaver, input);

    octaver.set (octaver.device.getOn(), false);
    const auto out = render (octaver, input);
    // The sub tone's filters ring out within a few hundred milliseconds.
    for (size_t n = 48000; n < input.size(); ++n)
        ASSERT_NEAR (out.left[n], input[n], 1.0e-4f) << n;
}
} // namespace tarvex::test
