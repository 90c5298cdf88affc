/*
 * Tests the single parametric EQ band, built by type id 4010. It checks the static Q and gain
 * mappings and the coefficient design against a double-precision cookbook reference, and the
 * running unit's measured gains, including the glide to flat when switched off. It also covers the
 * spectrum analyser: when it is fed, how its frame and bin size come out, and how its held peaks
 * decay. Last, it checks the fall-back to double precision for a low shelf at a high rate.
 * ParamEq's setBand commits type, cutoff, Q and gain with a single block().
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/filters/DataModelParamEqDevice.h"
#include "engine/units/dsp/DspTestSignals.h"
#include "runtime/VoiceContext.h"
#include "units/filters/SynthParamEqDevice.h"

#include <gtest/gtest.h>

#include <complex>

namespace tarvex::test
{
namespace
{
struct ParamEq : RuntimeDevice<DataModelParamEqDevice>
{
    explicit ParamEq (double rate = 48000.0) : RuntimeDevice (4010, rate) {}

    // The static_cast relies on type id 4010 building a SynthParamEqDevice.
    SynthParamEqDevice& runtime() { return static_cast<SynthParamEqDevice&> (*unit); }

    void setBand (int type, float cutoffHz, float q, float gainDb)
    {
        set (device.getFilterType(), type);
        set (device.getCutoff().frequency, cutoffHz);
        set (device.getQ().generic, q);
        set (device.getGain().gain, gainDb);
        block();
    }

    // The steady amplitude of a sine through the band, after the smoothers and the filter settled.
    float sineGain (float frequency)
    {
        // Only the left channel carries the sine and is measured; the peak is taken over the last
        // 8000 of 48000 samples, once the filter has settled.
        const double w = juce::MathConstants<double>::twoPi * frequency / engineRate;
        float peak = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            const auto out = sample ({ (float) std::sin (w * n), 0.0f });
            if (n >= 40000)
                peak = std::max (peak, std::abs (out.left));
        }
        return peak;
    }
};

// The equaliser cookbook in double precision, with the Q given as it is.
std::complex<double> cookbookResponse (int type, double gainDb, double f0, double qe, double rate, double f)
{
    // a is the square root of the linear gain: 12 dB gives 10^(12/40) ≈ 1.995.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * f0 / rate;
    // alpha uses qe as passed, so callers give the effective Q and not the parameter value.
    const double alpha = std::sin (w0) / (2.0 * qe);
    const double cs = std::cos (w0);
    // sq is used only by the two shelf branches.
    const double sq = 2.0 * std::sqrt (a) * alpha;
    double b0, b1, b2, a0, a1, a2;

    // Branch 0 is the peaking form, branch 1 the low shelf and every other type the high shelf.
    if (type == 0)
    {
        b0 = 1 + alpha * a; b1 = -2 * cs; b2 = 1 - alpha * a;
        a0 = 1 + alpha / a; a1 = -2 * cs; a2 = 1 - alpha / a;
    }
    else if (type == 1)
    {
        b0 = a * ((a + 1) - (a - 1) * cs + sq); b1 = 2 * a * ((a - 1) - (a + 1) * cs); b2 = a * ((a + 1) - (a - 1) * cs - sq);
        a0 = (a + 1) + (a - 1) * cs + sq; a1 = -2 * ((a - 1) + (a + 1) * cs); a2 = (a + 1) + (a - 1) * cs - sq;
    }
    else
    {
        b0 = a * ((a + 1) + (a - 1) * cs + sq); b1 = -2 * a * ((a - 1) + (a + 1) * cs); b2 = a * ((a + 1) + (a - 1) * cs - sq);
        a0 = (a + 1) - (a - 1) * cs + sq; a1 = 2 * ((a - 1) - (a + 1) * cs); a2 = (a + 1) - (a - 1) * cs - sq;
    }

    // z is e^(-jω), so the polynomials below evaluate the transfer function in powers of z⁻¹.
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
    // No division by a0 is needed first, because it would cancel in the ratio.
    return (b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z);
}

double designMagnitude (const SynthParamEqDevice::Coefficients& c, double rate, double f)
{
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
    // The design's coefficients come with a0 already set to 1, so the denominator starts at 1.0.
    return std::abs (((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z) / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z));
}

// Converts an amplitude ratio to decibels: 0.5 gives about -6.02 dB.
double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }
} // namespace

TEST (SynthParamEqDevice, ZeroDecibelsIsAnExactIdentityForEveryType)
{
    const auto input = noise (4000, 21);

    for (const int type : { 0, 1, 2 })
    {
        SCOPED_TRACE (type);
        ParamEq eq;
        eq.setBand (type, 1000.0f, 3.0f, 0.0f);

        for (size_t n = 0; n < input.size(); ++n)
        {
            // Cutoff and Q move underneath; the band stays an identity.
            eq.set (eq.device.getCutoff().frequency, 100.0f + (float) n);
            eq.set (eq.device.getQ().generic, 0.5f + (float) (n % 100) * 0.05f);
            eq.block();
            // Exact equality: at 0 dB every type must pass the stereo input unchanged, however its
            // cutoff and Q move.
            ASSERT_EQ (eq.sample ({ input[n], -input[n] }), (Frame { input[n], -input[n] })) << n;
        }
    }
}

TEST (SynthParamEqDevice, QAndGainMapToTheFormulaValues)
{
    // The three values fit effectiveQ(q) = q - 0.2929: 0.5 gives 0.2071, 1 gives 0.7071 and 6
    // gives 5.7071.
    EXPECT_NEAR (SynthParamEqDevice::effectiveQ (0.5f), 0.2071f, 1.0e-4f);
    EXPECT_NEAR (SynthParamEqDevice::effectiveQ (1.0f), 0.7071f, 1.0e-4f);
    EXPECT_NEAR (SynthParamEqDevice::effectiveQ (6.0f), 5.7071f, 1.0e-4f);
    // amplitude returns the square root of its input: -36 dB is 0.015849 and its root is 0.12589
    // (-18 dB). An input of 0 returns 0.01 rather than 0.
    EXPECT_NEAR (SynthParamEqDevice::amplitude (std::pow (10.0f, -36.0f / 20.0f)), 0.12589f, 1.0e-5f);
    EXPECT_EQ (SynthParamEqDevice::amplitude (0.0f), 0.01f);

    // The designs follow the cookbook with that Q, for every type and across the spectrum, to the
    // precision of single-precision coefficients.
    constexpr double rate = 48000.0;
    struct Band { int type; float gainDb, cutoff, q; };

    for (const auto& band : { Band { 0, 12.0f, 1000.0f, 1.0f }, Band { 0, -36.0f, 300.0f, 0.5f }, Band { 0, 6.0f, 8000.0f, 6.0f },
                              Band { 1, -12.0f, 523.25f, 1.0f }, Band { 1, 18.0f, 100.0f, 2.0f },
                              Band { 2, -12.0f, 523.25f, 1.0f }, Band { 2, 9.0f, 5000.0f, 0.7f } })
    {
        // design takes the gain as a linear factor, 10^(dB/20).
        const auto c = SynthParamEqDevice::design (band.type, std::pow (10.0f, band.gainDb / 20.0f), band.cutoff, band.q, (float) rate);
        const double qe = band.q - 0.2929;

        // Frequencies grow by 20% per step from 20 Hz, giving 38 check points below 20 kHz.
        for (double f = 20.0; f < 20000.0; f *= 1.2)
        {
            const double expected = toDb (std::abs (cookbookResponse (band.type, band.gainDb, band.cutoff, qe, rate, f)));
            // The 0.05 dB tolerance covers the rounding from single-precision coefficients.
            ASSERT_NEAR (toDb (designMagnitude (c, rate, f)), expected, 0.05)
                << "type " << band.type << ", " << band.gainDb << " dB, " << band.cutoff << " Hz, q " << band.q << ", at " << f;
        }
    }

    for (const int type : { -1, 3, 100 })
    {
        // Types outside 0 to 2 must design an identity, whatever the gain, here 4.
        const auto c = SynthParamEqDevice::design (type, 4.0f, 1000.0f, 1.0f, 48000.0f);
        EXPECT_TRUE (c.b0 == 1.0f && c.b1 == 0.0f && c.b2 == 0.0f && c.a1 == 0.0f && c.a2 == 0.0f) << type;
    }
}

TEST (SynthParamEqDevice, TheUnitShapesAndOffGlidesToFlat)
{
    ParamEq eq;
    eq.setBand (DataModelParamEqDevice::peak, 1000.0f, 1.0f, 12.0f);
    // The peak band's +12 dB must show up at its 1 kHz centre to within 0.05 dB.
    EXPECT_NEAR (toDb (eq.sineGain (1000.0f)), 12.0, 0.05);

    eq.setBand (DataModelParamEqDevice::lowShelf, 500.0f, 1.0f, -12.0f);
    // 30 Hz lies far below the 500 Hz shelf and gets its full -12 dB; 15 kHz lies far above it and
    // stays at 0 dB.
    EXPECT_NEAR (toDb (eq.sineGain (30.0f)), -12.0, 0.1);
    EXPECT_NEAR (toDb (eq.sineGain (15000.0f)), 0.0, 0.1);

    // Off: the gain glides to 0 dB at speed 3 (about 30 ms), not at once.
    const auto settleDc = [&eq]
    {
        Frame out;
        for (int n = 0; n < 48000; ++n)
            out = eq.sample ({ 1.0f, 1.0f });
        return out.left;
    };

    // A constant input sits on the low shelf, so -12 dB leaves about 0.251.
    EXPECT_NEAR (toDb (settleDc()), -12.0, 0.01);
    eq.set (eq.device.getOn(), false);
    eq.block();
    // The bound 0.3 sits just above the settled 0.251 and far below 1, so the first sample after
    // switching off shows a glide and not a jump to flat.
    EXPECT_LT (eq.sample ({ 1.0f, 1.0f }).left, 0.3f);
    EXPECT_NEAR (settleDc(), 1.0f, 1.0e-4f);

    eq.set (eq.device.getOn(), true);
    eq.block();
    EXPECT_NEAR (toDb (settleDc()), -12.0, 0.01);
}

TEST (SynthParamEqDevice, TheAnalyserRunsOnlyForAReaderInTheDisplayedVoice)
{
    ParamEq eq;
    eq.setBand (DataModelParamEqDevice::peak, 1000.0f, 1.0f, 12.0f);
    auto& spectrum = eq.device.getSpectrum();
    const auto* analyser = eq.runtime().getAnalyser();
    ASSERT_NE (analyser, nullptr);

    const auto run = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            eq.sample ({ (float) std::sin (0.1309 * i), 0.0f }); // 1 kHz
    };

    // No reader: the analyser is never fed.
    run (5000);
    EXPECT_EQ (analyser->getHopPosition(), 0);
    EXPECT_FALSE (spectrum.hasNewData);

    // A reader, but another voice is displayed.
    VoiceContext voice;
    // The unit is bound to a voice that is not the displayed voice.
    eq.unit->bind (eq.context, &voice, 0);
    spectrum.addReader();
    run (5000);
    EXPECT_EQ (analyser->getHopPosition(), 0);

    // The displayed voice: one frame per 1024 samples, bins of rate / 2048 Hz.
    voice.isDisplayedVoice = true;
    run (3000);
    // 952 = 3000 - 2048: the analyser has passed a frame boundary at sample 2048 and has counted
    // 952 samples since then.
    EXPECT_EQ (analyser->getHopPosition(), 3000 - 2048);
    ASSERT_TRUE (spectrum.hasNewData);
    const auto& record = spectrum.getWriteRecord (0);
    // 1024 bins, and extra holds the bin width: 48000 / 2048 = 23.4375 Hz.
    EXPECT_EQ (record.count, 1024);
    EXPECT_FLOAT_EQ (record.extra, 48000.0f / 2048.0f);

    const auto peakBin = [&record]
    {
        return (int) (std::max_element (record.values.begin(), record.values.begin() + 1024) - record.values.begin());
    };
    // 1000 / 23.4375 ≈ 42.7, so the peak must fall in bin 42 or 43.
    EXPECT_NEAR (peakBin(), 1000.0 / (48000.0 / 2048.0), 1.0);
    const float inputPeak = record.values[(size_t) peakBin()];
    // A unit-amplitude sine must read close to 1 in its peak bin.
    EXPECT_NEAR (inputPeak, 1.0f, 0.2f);

    // Analysing the output shows the band's 12 dB (the stored peaks decay towards the new frames).
    eq.device.analyseOutput = true;
    // Twenty frames give the held peaks time to decay from the input level towards the boosted
    // output level.
    run (20 * 1024);
    EXPECT_NEAR (toDb (record.values[(size_t) peakBin()] / inputPeak), 12.0, 0.5);
    spectrum.removeReader();
}

TEST (SynthParamEqDevice, DisplayedPeaksDecayByTheRateFactorEachFrame)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ParamEq eq (rate);
        auto& spectrum = eq.device.getSpectrum();
        VoiceContext voice;
        voice.isDisplayedVoice = true;
        eq.unit->bind (eq.context, &voice, 0);
        spectrum.addReader();

        // Runs until the analyser has handed over `frames` more frames.
        const auto runFrames = [&] (int frames, float amplitude)
        {
            for (int n = 0; frames > 0; ++n)
            {
                // hasNewData is cleared before every sample, so each handover is counted once.
                spectrum.hasNewData = false;
                eq.sample ({ amplitude * (float) std::sin (0.05 * n), 0.0f });
                frames -= spectrum.hasNewData ? 1 : 0;
            }
        };

        runFrames (4, 1.0f);

        // From the third silent frame on the analysed window holds only zeros: what is left is
        // the held peak times the decay.
        runFrames (3, 0.0f);
        const auto& record = spectrum.getWriteRecord (0);
        const auto peak = std::max_element (record.values.begin(), record.values.begin() + record.count);
        const float held = *peak;
        ASSERT_GT (held, 0.01f);

        runFrames (1, 0.0f);
        // Exact equality with exp(-10000 / rate): the held peak keeps about 0.812 of its value per
        // frame at 48 kHz and about 0.901 at 96 kHz.
        EXPECT_EQ (*peak, held * (float) std::exp (-10000.0 / rate));
        spectrum.removeReader();
    }
}
// A 20 Hz shelf at 192 kHz: the float design's poles lie so close to 1 that the output ran to
// infinity. The band runs in double there and keeps the cookbook's shape.
TEST (SynthParamEqDevice, LowCutoffsAtHighRatesStayStable)
{
    constexpr double rate = 192000.0;

    for (const float q : { 0.5f, 1.0f, 6.0f })
    {
        SCOPED_TRACE (q);
        ParamEq eq (rate);
        // A +36 dB low shelf at 20 Hz, at a cutoff 9600 times below the rate.
        eq.setBand (DataModelParamEqDevice::lowShelf, 20.0f, q, 36.0f);

        const auto steadyGainDb = [&eq] (double frequency)
        {
            const double w = juce::MathConstants<double>::twoPi * frequency / rate;
            float peak = 0.0f;
            // The run lasts 4 seconds and the peak is read over the last one, so even the 4 Hz
            // tone gives four whole periods.
            for (int n = 0; n < 4 * (int) rate; ++n)
            {
                // An input of 0.01 keeps the boosted output near 0.63 at +36 dB.
                const auto out = eq.sample ({ 0.01f * (float) std::sin (w * n), 0.0f });
                if (! std::isfinite (out.left))
                    return (double) out.left;
                if (n >= 3 * (int) rate)
                    peak = std::max (peak, std::abs (out.left));
            }
            return toDb (peak / 0.01f);
        };

        for (const double f : { 4.0, 20.0, 1000.0 })
        {
            // The reference uses the same effectiveQ mapping as the unit, at the 192 kHz rate.
            const double expected = toDb (std::abs (cookbookResponse (DataModelParamEqDevice::lowShelf, 36.0, 20.0,
                                                                      SynthParamEqDevice::effectiveQ (q), rate, f)));
            EXPECT_NEAR (steadyGainDb (f), expected, 0.2) << f << " Hz";
        }
    }

    // The same band at 48 kHz stays in float, as every band of the mode documents does.
    const auto band = SynthParamEqDevice::design (DataModelParamEqDevice::lowShelf, 0.5f, 523.25f, 1.0f, 48000.0f);
    // At 523.25 Hz even a rate of 384 kHz keeps the band in float; the same coefficients at a 20
    // Hz cutoff and 192 kHz need double.
    EXPECT_FALSE (SynthParamEqDevice::needsDoublePrecision (band, 523.25f, 4.0f * 96000.0f));
    EXPECT_TRUE (SynthParamEqDevice::needsDoublePrecision (band, 20.0f, 192000.0f));
}
} // namespace tarvex::test
