/*
 * Compares the noise device, type id 2010, sample by sample against reference models for white,
 * pink and retro noise. The models are built from juce::Random seeded the way the unit seeds
 * itself, and from a StereoDcBlocker using the context's coefficient. The tests also check the
 * shift register's period and output bytes, the pink row schedule across a counter wrap, per-index
 * repeatability, and the glide to silence when switched off.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/generators/DataModelNoiseDevice.h"
#include "units/dsp/StereoDcBlocker.h"
#include "units/generators/SynthNoiseDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tarvex::test
{
namespace
{
using D = DataModelNoiseDevice;

struct Noise : RuntimeDevice<D>
{
    explicit Noise (int type = D::white, double rate = 48000.0, int index = 0) : RuntimeDevice (2010, rate)
    {
        set (device.getNoiseType(), type);
        if (index != 0)
        {
            // A nonzero index is written before initialise runs again, so the unit reseeds itself
            // from that index.
            unit->unitIndex = index;
            initialise();
        }
        block();
    }

    void initialise() { runCommand (*unit, CommandIndex::initialise); }

    // Exposes the unit's pink rows so that tests can copy or overwrite them.
    SynthNoiseDevice& noise() { return dynamic_cast<SynthNoiseDevice&> (*unit); }

    std::vector<Frame> run (int n)
    {
        std::vector<Frame> out ((size_t) n);
        for (auto& frame : out)
            frame = sample ({});
        return out;
    }
};

constexpr float defaultGain = 0.501187f;

// The generator as the unit seeds it: the unit index + 31337, then the 32 pink rows drawn.
juce::Random seededAfterRows (int index)
{
    juce::Random random (index + 31337);
    // Two draws per row, left then right, in the same order as the pink loop below redraws them.
    for (int i = 0; i < 2 * SynthNoiseDevice::numPinkRows; ++i)
        random.nextFloat();
    return random;
}
} // namespace

TEST (SynthNoiseDevice, WhiteIsTheFrameworkGeneratorScaledByTheRootOfTheRate)
{
    const struct
    {
        double rate;
        float scale;
    } cases[] { { 44100.0, 0.987f }, { 48000.0, 1.029718f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Noise noise (D::white, c.rate);
        // White output also starts after the row draws made at initialise.
        auto random = seededAfterRows (0);
        StereoDcBlocker reference;

        for (int n = 0; n < 64; ++n)
        {
            float left = (random.nextFloat() - 0.5f) * defaultGain * c.scale;
            float right = (random.nextFloat() - 0.5f) * defaultGain * c.scale;
            // The blocker runs last, in place, on the already scaled values.
            reference.process (left, right, noise.context.dcBlockerCoefficient);
            const auto out = noise.sample ({});
            EXPECT_NEAR (out.left, left, 2.0e-6f) << n;
            EXPECT_NEAR (out.right, right, 2.0e-6f) << n;
        }
    }
}

TEST (SynthNoiseDevice, EachUnitIndexHasItsOwnRepeatableSequence)
{
    for (const int type : { D::white, D::pink, D::retro })
    {
        SCOPED_TRACE (type);
        Noise first (type), second (type, 48000.0, 1);
        const auto a = first.run (256);
        EXPECT_NE (a, second.run (256));

        first.initialise();
        // Initialise reseeds from the same index, so the next 256 frames repeat a.
        EXPECT_EQ (a, first.run (256));
    }
}

TEST (SynthNoiseDevice, ShiftRegisterIsMaximalLengthAndReadsEightOfItsBits)
{
    std::uint32_t s = 1;
    std::vector<int> bytes;
    for (int i = 0; i < 11; ++i)
    {
        bytes.push_back (SynthNoiseDevice::shiftRegisterByte (s));
        s = SynthNoiseDevice::clockShiftRegister (s);
    }
    EXPECT_EQ (bytes, (std::vector<int> { 0, 1, 0, 2, 0, 0, 4, 0, 0, 0, 8 }));

    constexpr std::uint32_t low23 = (1u << 23) - 1u;
    s = 1;
    int period = 0;
    do
    {
        s = SynthNoiseDevice::clockShiftRegister (s);
        ++period;
    } while ((s & low23) != 1u && period <= (int) low23);
    EXPECT_EQ (period, 8388607);
}

TEST (SynthNoiseDevice, RetroClocksAtItsRateFromTheFirstSample)
{
    // 12 kHz at 48 kHz: the first sample clocks (the phase starts full, and keeps the quarter it
    // gains), then a new byte exactly every 4 samples, at 3, 7, 11, ...
    Noise noise (D::retro);
    noise.set (noise.device.getRate().frequency, 12000.0f);
    noise.block();

    std::uint32_t s = 1; // unit index 0 + 1
    float held = 0.0f;
    StereoDcBlocker reference;
    for (int n = 0; n < 64; ++n)
    {
        if (n == 0 || n % 4 == 3)
        {
            // Dividing by 255 and subtracting 0.5 maps byte 0 to -0.5 and byte 255 to 0.5 before
            // the gain is applied.
            held = defaultGain * ((float) SynthNoiseDevice::shiftRegisterByte (s) / 255.0f - 0.5f);
            s = SynthNoiseDevice::clockShiftRegister (s);
        }
        float left = held, right = held;
        reference.process (left, right, noise.context.dcBlockerCoefficient);
        EXPECT_NEAR (noise.sample ({}).left, left, 1.0e-6f) << n;
    }
}

TEST (SynthNoiseDevice, PinkAddsRowsRedrawnEveryTwoToTheKPlusOneSamples)
{
    Noise noise (D::pink);
    auto random = seededAfterRows (0);
    auto rows = noise.noise().pink; // as initialise drew them
    StereoDcBlocker reference;

    // Starting n at 1 makes row k redraw at multiples of 2^(k+1): row 0 every 2 samples, row 1
    // every 4.
    for (std::uint32_t n = 1; n <= 70000; ++n)
    {
        float left = random.nextFloat() - 0.5f;
        float right = random.nextFloat() - 0.5f;
        for (int k = 0; k < SynthNoiseDevice::numPinkRows; ++k)
        {
            left += rows.left[(size_t) k];
            right += rows.right[(size_t) k];
            // Each row is added before it is redrawn, so a new value is heard only from the next
            // sample on.
            if (n % (2u << k) == 0)
            {
                rows.left[(size_t) k] = random.nextFloat() - 0.5f;
                rows.right[(size_t) k] = random.nextFloat() - 0.5f;
            }
        }
        left *= 0.25f * defaultGain;
        right *= 0.25f * defaultGain;
        reference.process (left, right, noise.context.dcBlockerCoefficient);

        const auto out = noise.sample ({});
        // ASSERT stops at the first mismatch instead of reporting thousands of them.
        ASSERT_NEAR (out.left, left, 1.0e-5f) << n;
        ASSERT_NEAR (out.right, right, 1.0e-5f) << n;
    }
}

TEST (SynthNoiseDevice, PinkScheduleRunsOnAcrossTheCounterWrap)
{
    // Counters 2^32 - 16 and 2^16 - 16 share every row phase; after the wrap they must go on
    // refreshing the same rows at the same samples.
    Noise wrapping (D::pink), reference (D::pink);
    wrapping.noise().pink.counters.fill (0xfffffff0u);
    // 2^32 - 16 wraps to 0 after 16 samples while 2^16 - 16 reaches 2^16, and the two stay equal
    // modulo 2^16 throughout the 64 samples.
    reference.noise().pink.counters.fill (0xfff0u);
    EXPECT_EQ (wrapping.run (64), reference.run (64));
}

TEST (SynthNoiseDevice, OffGlidesToSilenceWithoutAStep)
{
    // A slow register holds one value for 2400 samples: switching off while it plays must glide
    // (a cut would jump by the whole held value, up to a quarter here).
    Noise noise (D::retro);
    noise.set (noise.device.getRate().frequency, 20.0f);
    noise.block();
    // Keeps the last frame before switching off, so that the first step after it is measured too.
    auto previous = noise.run (100).back();
    noise.set (noise.device.getOn(), false);

    float largestStep = 0.0f;
    for (const auto& frame : noise.run (48000))
    {
        largestStep = std::max (largestStep, std::abs (frame.left - previous.left));
        previous = frame;
    }
    EXPECT_LT (largestStep, 0.01f);
    EXPECT_NEAR (previous.left, 0.0f, 1.0e-4f);
}
} // namespace tarvex::test
