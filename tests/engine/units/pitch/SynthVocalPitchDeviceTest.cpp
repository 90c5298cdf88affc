#include "engine/units/pitch/PitchTestSupport.h"

#include "catalogue/pitch/DataModelVocalPitchDevice.h"
#include "units/dsp/PitchDetector.h"
#include "units/pitch/SynthVocalPitchDevice.h"

#include <gtest/gtest.h>

#include <array>

namespace tarvex::test
{
namespace
{
struct VoiceShift : RuntimeDevice<DataModelVocalPitchDevice>
{
    explicit VoiceShift (double rate = 48000.0) : RuntimeDevice (6020, rate) {}

    SynthVocalPitchDevice& shifter() { return dynamic_cast<SynthVocalPitchDevice&> (*unit); }

    // The lengths of the grains sounding now.
    std::vector<float> soundingLengths()
    {
        std::vector<float> lengths;
        for (int i = 0; i < SynthVocalPitchDevice::numGrains; ++i)
            if (const auto& g = shifter().getGrain (i); g.age >= 0.0f && g.age < g.length)
                lengths.push_back (g.length);
        return lengths;
    }
};
} // namespace

TEST (SynthVocalPitchDevice, WindowAndHopFollowTheRate)
{
    for (const auto& [rate, window, hop] : { std::tuple { 44100.0, 1024, 128 }, std::tuple { 48000.0, 1024, 128 },
                                            std::tuple { 88200.0, 2048, 256 }, std::tuple { 96000.0, 2048, 256 } })
    {
        VoiceShift voice (rate);
        EXPECT_EQ (voice.shifter().getWindowSize(), window) << rate;
        EXPECT_EQ (voice.shifter().getHop(), hop) << rate;
        EXPECT_FLOAT_EQ (voice.shifter().getPeriod(), (float) (rate * 0.01)) << rate;
    }
}

TEST (SynthVocalPitchDevice, ASteadyVoiceComesOutAtItsPitchAndLevel)
{
    VoiceShift voice;
    const auto input = sine (200.0, 48000.0, 24000);
    const auto out = render (voice, input).left;

    EXPECT_NEAR (voice.shifter().getPeriod(), 240.0f, 0.5f);
    EXPECT_NEAR (voice.shifter().getOutputPeriod(), 240.0f, 0.5f);
    for (const float length : voice.soundingLengths())
        EXPECT_NEAR (length, 480.0f, 1.0f);

    // Hann grains of two periods every period sum to 1.
    EXPECT_NEAR (decibels (rms (out, 12000) / rms (input, 12000)), 0.0, 0.5);
    EXPECT_NEAR (windowedToneLevel (out, 200.0, 48000.0, 12000), 0.5, 0.03);
}

TEST (SynthVocalPitchDevice, PitchAndFormantsSetGrainRateAndLength)
{
    // A voice-like tone: the first four harmonics of 200 Hz.
    std::vector<float> voice (24000, 0.0f);
    for (int harmonic = 1; harmonic <= 4; ++harmonic)
    {
        const auto partial = sine (200.0 * harmonic, 48000.0, 24000, 0.3f / (float) harmonic);
        for (size_t n = 0; n < voice.size(); ++n)
            voice[n] += partial[n];
    }

    struct Row
    {
        float semitones, formants, grainLength;
        double appears, vanishes;
    };

    // An octave up repeats every half period, so the odd harmonics cancel; an octave down every
    // two periods, which brings in 100 Hz.
    for (const auto& row : { Row { 12.0f, 0.0f, 480.0f, 400.0, 200.0 }, Row { -12.0f, 0.0f, 480.0f, 100.0, 0.0 },
                             Row { 0.0f, 1.0f, 240.0f, 0.0, 0.0 }, Row { 0.0f, -1.0f, 960.0f, 0.0, 0.0 } })
    {
        SCOPED_TRACE (row.semitones);
        SCOPED_TRACE (row.formants);
        VoiceShift shift;
        shift.set (shift.device.getPitch().generic, row.semitones);
        shift.set (shift.device.getFormants().generic, row.formants);
        const auto out = render (shift, voice).left;

        EXPECT_NEAR (shift.shifter().getPeriod(), 240.0f, 0.5f);
        const auto lengths = shift.soundingLengths();
        EXPECT_FALSE (lengths.empty());
        for (const float length : lengths)
            EXPECT_NEAR (length, row.grainLength, 1.0f);

        if (row.appears > 0.0)
        {
            const double level = windowedToneLevel (out, row.appears, 48000.0, 12000);
            EXPECT_GT (level, 0.03);
            if (row.vanishes > 0.0)
            {
                EXPECT_LT (windowedToneLevel (out, row.vanishes, 48000.0, 12000), 0.1 * level);
            }
        }

        for (const float y : out)
            ASSERT_TRUE (std::isfinite (y));
    }
}

TEST (SynthVocalPitchDevice, QuantiseSnapsToTheNearestNoteAndOddDetectionsAreIgnored)
{
    EXPECT_NEAR (SynthVocalPitchDevice::quantisedPeriod (48000.0f / 445.0f, 48000.0), 48000.0f / 440.0f, 1.0e-3f);
    EXPECT_NEAR (48000.0f / 440.0f, 109.0909f, 1.0e-3f);

    {
        VoiceShift voice;
        voice.set (voice.device.getQuantise(), true);
        render (voice, sine (445.0, 48000.0, 12000));
        EXPECT_NEAR (voice.shifter().getPeriod(), 48000.0f / 445.0f, 0.3f);
        EXPECT_NEAR (voice.shifter().getOutputPeriod(), 48000.0f / 440.0f, 1.0e-3f);
    }

    // A detected 3.5 kHz lies above the accepted range: the previous period stays.
    VoiceShift voice;
    const auto out = render (voice, sine (3500.0, 48000.0, 12000)).left;
    EXPECT_EQ (voice.shifter().getPeriod(), 480.0f);
    for (const float y : out)
        ASSERT_TRUE (std::isfinite (y));
}

TEST (SynthVocalPitchDevice, ADetected40HzBelowTheRangeKeepsThePreviousPeriod)
{
    // At 64 kHz the window is 2048 samples, long enough for the detector to find 40 Hz (a period
    // of 1600 samples).
    constexpr double rate = 64000.0;
    {
        PitchDetector detector;
        detector.prepare (2048);
        const auto tone = sine (40.0, rate, 2048);
        std::vector<float> squares (tone.size());
        for (size_t n = 0; n < tone.size(); ++n)
            squares[n] = tone[n] * tone[n];
        float period = 0.0f, clarity = 0.0f;
        ASSERT_TRUE (detector.detect (squares.data(), tone.data(), 0, 0.5f, 0.9f, period, clarity));
        EXPECT_NEAR (rate / period, 40.0, 1.0);
    }

    VoiceShift voice (rate);
    ASSERT_EQ (voice.shifter().getWindowSize(), 2048);

    // Long periods inside the range are taken...
    render (voice, sine (60.0, rate, 32000));
    EXPECT_NEAR (rate / voice.shifter().getPeriod(), 60.0, 2.0);

    // ...but once the window holds only 40 Hz, the period stays where the voice before left it.
    render (voice, sine (200.0, rate, 32000));
    EXPECT_NEAR (rate / voice.shifter().getPeriod(), 200.0, 10.0);
    const auto low = sine (40.0, rate, 72000);
    render (voice, std::vector<float> (low.begin(), low.begin() + 8000)); // four windows
    const float held = voice.shifter().getPeriod();
    EXPECT_LT (held, rate / 50.0);

    const auto out = render (voice, std::vector<float> (low.begin() + 8000, low.end())).left;
    EXPECT_EQ (voice.shifter().getPeriod(), held);
    for (const float y : out)
        ASSERT_TRUE (std::isfinite (y));
}

TEST (SynthVocalPitchDevice, WithAllTwelveGrainsBusyGrainZeroIsTakenOver)
{
    // An octave up with the formants an octave down overlaps eight long grains at a steady pitch;
    // when a low voice jumps high, the new short, frequent grains come on top of the old long ones.
    VoiceShift voice;
    voice.set (voice.device.getPitch().generic, 12.0f);
    voice.set (voice.device.getFormants().generic, -1.0f);

    auto input = sine (60.0, 48000.0, 24000);
    const auto high = sine (1000.0, 48000.0, 12000);
    input.insert (input.end(), high.begin(), high.end());

    const auto& shifter = voice.shifter();
    int takeovers = 0;
    for (size_t n = 0; n < input.size(); ++n)
    {
        if (n % 64 == 0)
            voice.block();

        std::array<SynthVocalPitchDevice::Grain, SynthVocalPitchDevice::numGrains> before;
        int busy = 0;
        for (int i = 0; i < SynthVocalPitchDevice::numGrains; ++i)
        {
            before[(size_t) i] = shifter.getGrain (i);
            busy += before[(size_t) i].age < before[(size_t) i].length ? 1 : 0;
        }

        const auto frame = voice.sample ({ input[n], input[n] });
        ASSERT_TRUE (std::isfinite (frame.left) && std::abs (frame.left) < 8.0f) << n;

        if (busy < SynthVocalPitchDevice::numGrains)
            continue;

        // All twelve were busy: a grain that starts now may only replace grain 0, whose age then
        // falls back below 1; every other grain just ages by one sample.
        for (int i = 1; i < SynthVocalPitchDevice::numGrains; ++i)
            ASSERT_EQ (shifter.getGrain (i).age, before[(size_t) i].age + 1.0f) << "grain " << i << " at " << n;
        if (shifter.getGrain (0).age < before[0].age)
        {
            ++takeovers;
            EXPECT_LE (shifter.getGrain (0).age, 1.0f);
        }
    }
    EXPECT_GT (takeovers, 0);
}
} // namespace tarvex::test
