/*
 * Checks the FFT pitch shifter (type 6010) through the block renderer. The tests cover the level
 * gain of mid/side on a one-channel signal, the frame delay each quality setting gives after a
 * restart, an octave shift moving a 1 kHz tone to 2 kHz, and a fully dry mix passing the input.
 */
#include "engine/units/pitch/PitchTestSupport.h"

#include "catalogue/pitch/DataModelFFTPitchDevice.h"
#include "units/pitch/SynthFFTPitchDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct FftShift : RuntimeDevice<DataModelFFTPitchDevice>
{
    FftShift() : RuntimeDevice (6010) {}
};


} // namespace

TEST (SynthFFTPitchDevice, MidSideScalesAOneChannelSignalByTwiceMinusThreeDecibelsSquared)
{
    FftShift shifter;
    shifter.set (shifter.device.getMidSide(), true);
    const auto input = sine (1000.0, 48000.0, 24000);
    const std::vector<float> silence (input.size(), 0.0f);
    const auto out = render (shifter, input, &silence);

    // The mid/side scale is about 10^(-3/20), so encoding and decoding a left-only signal gives 2
    // x scale², about 1.0024.
    const double expected = 2.0 * SynthFFTPitchDevice::midSideScale * SynthFFTPitchDevice::midSideScale;
    EXPECT_NEAR (expected, 1.0024, 1.0e-4);
    // Levels are measured from sample 8192 on, after the shifter has filled.
    EXPECT_NEAR (rms (out.left, 8192) / rms (input, 8192), expected, 0.005);
    EXPECT_LT (rms (out.right, 8192), 0.01);
}

TEST (SynthFFTPitchDevice, QualityChangeRestartsTheShiftersAtTheNextBlock)
{
    FftShift shifter;
    const auto input = whiteNoise (24000, 7);
    for (const int quality : { 0, 1 })
    {
        SCOPED_TRACE (quality);
        shifter.set (shifter.device.getQuality(), quality);
        const auto out = render (shifter, input).left;

        // Restarted from silence: the first step of outputs is 0, then the frame delay N.
        for (size_t n = 0; n < 256; ++n)
            ASSERT_EQ (out[n], 0.0f) << n;
        // The output best matches the input delayed by 1024 samples at quality 0 and by 2048 at
        // quality 1.
        EXPECT_EQ (bestDelay (input, out, 500, 2500, 9600), quality == 0 ? 1024 : 2048);
    }
}

TEST (SynthFFTPitchDevice, PitchAndDryWet)
{
    {
        FftShift shifter;
        shifter.set (shifter.device.getPitch().generic, 12.0f);
        const auto out = render (shifter, sine (1000.0, 48000.0, 48000)).left;
        const double level = windowedToneLevel (out, 2000.0, 48000.0, 8192);
        EXPECT_GT (level, 0.2);
        EXPECT_LT (windowedToneLevel (out, 1000.0, 48000.0, 8192), 0.05 * level);
    }
    {
        FftShift shifter;
        shifter.set (shifter.device.getPitch().generic, 7.0f);
        shifter.set (shifter.device.getDryWet().generic, 0.0f);
        const auto input = whiteNoise (4800);
        const auto out = render (shifter, input);
        // From sample 2400 on, the dry mix has glided fully to the input.
        for (size_t n = 2400; n < input.size(); ++n)
            ASSERT_NEAR (out.left[n], input[n], 1.0e-5f) << n;
    }
}
} // namespace tarvex::test
