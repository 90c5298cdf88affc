#include "engine/units/pitch/PitchTestSupport.h"

#include "catalogue/pitch/DataModelVocalPitchDevice.h"
#include "units/pitch/SynthVocalPitchDevice.h"

#include <gtest/gtest.h>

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
} // namespace tarvex::test
