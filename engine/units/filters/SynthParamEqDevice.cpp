/*
 * Runs one biquad band per channel from smoothed gain, cutoff and q. It redesigns only when the
 * type, gain, cutoff, q or rate differ from the last design. Each design is made in float first.
 * When the cutoff is very low for the rate, or the float poles fail the stability test, a double
 * design is used and the filter state moves into double variables. After filtering, the input or
 * the output is fed to a spectrum analyser, and its peak-decaying magnitudes are written to the
 * document while the spectrum has readers.
 */
#include "SynthParamEqDevice.h"

#include "catalogue/filters/DataModelParamEqDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
    template <typename Sample>
    Sample processChannel (const SynthParamEqDevice::CoefficientsOf<Sample>& c, Sample x, Sample& s1, Sample& s2) noexcept
    {
        // Transposed direct form II with a0 normalised away: y needs only the input and the first
        // state, and both states are then updated from x and y. The coefficients are read in the
        // order b0, b1, b2, a1, a2.
        const Sample y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    // The cookbook formulas from A and Qe, in the precision of T.
    template <typename T>
    SynthParamEqDevice::CoefficientsOf<T> cookbook (int type, T a, T qe, float cutoffHz, float rate) noexcept
    {
        // Types outside peak to highShelf get the default coefficients.
        if (type < DataModelParamEqDevice::peak || type > DataModelParamEqDevice::highShelf)
            return {};

        // The cutoff is floored at 2 Hz. For 1000 Hz at 48 kHz, w = 2 pi x 1000 / 48000 = 0.1309.
        const T w = juce::MathConstants<T>::twoPi * static_cast<T> (std::max (2.0f, cutoffHz)) / static_cast<T> (rate);
        const T sn = std::sin (w);
        const T cs = std::cos (w);
        const T one = 1, two = 2;

        // At unity gain (A = 1) every b below equals its a bit for bit, which makes the band an
        // exact identity: the factors of 2 and A are exact and the shelf terms in (A - 1) vanish.
        if (type == DataModelParamEqDevice::peak)
        {
            // Dividing alpha by A in the denominator and multiplying it by A in the numerator
            // gives a boost of A squared at the centre, which is the linear gain that amplitude
            // took the root of.
            const T alpha = sn / (two * qe);
            const T a0 = one + alpha / a;
            const T b1 = -two * cs / a0;
            return { (one + alpha * a) / a0, b1, (one - alpha * a) / a0, b1, (one - alpha / a) / a0 };
        }

        // Both shelves use beta = sin w x sqrt(A) / Qe. The low shelf and the high shelf differ in
        // the sign of every cos w term.
        const T beta = sn * std::sqrt (a) / qe;
        const T sum = a + one;
        const T difference = a - one;

        if (type == DataModelParamEqDevice::lowShelf)
        {
            const T a0 = sum + difference * cs + beta;
            return { a * (sum - difference * cs + beta) / a0,
                     two * a * (difference - sum * cs) / a0,
                     a * (sum - difference * cs - beta) / a0,
                     -two * (difference + sum * cs) / a0,
                     (sum + difference * cs - beta) / a0 };
        }

        const T a0 = sum - difference * cs + beta;
        return { a * (sum + difference * cs + beta) / a0,
                 -two * a * (difference + sum * cs) / a0,
                 a * (sum + difference * cs - beta) / a0,
                 two * (difference - sum * cs) / a0,
                 (sum - difference * cs - beta) / a0 };
    }
} // namespace

SynthParamEqDevice::SynthParamEqDevice (DataModelParamEqDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      cutoff (*this, device.getCutoff()),
      q (*this, device.getQ()),
      gain (*this, device.getGain()),
      document (device),
      cutoffSmoother (3, &cutoff.value, cutoff.value),
      gainSmoother (3, nullptr, gain.gain),
      qSmoother (3, &q.value, q.value),
      on (device.getOn().committedValue),
      filterTypeValue (device.getFilterType().committedValue)
{
    addSmoother (cutoffSmoother);
    addSmoother (gainSmoother);
    addSmoother (qSmoother);
    installDirectProcessCommand (*this);
}

void SynthParamEqDevice::prepare (double engineRate)
{
    // The analyser is created once and kept across later prepares; each prepare only sizes it
    // again.
    if (analyser == nullptr)
        analyser = std::make_unique<SpectrumAnalyzer>();

    analyser->prepare (analyserSize, analyserHop);
    // At 48 kHz this is exp(-10000 / 48000) = 0.812, which is passed to the display as its decay.
    displayDecay = (float) std::exp (-10000.0 / engineRate);
    resetState();
}

void SynthParamEqDevice::resetState()
{
    left = {};
    right = {};
    preciseLeft = {};
    preciseRight = {};
}

void SynthParamEqDevice::update()
{
    // The type is taken once per block. process sees it as one of the design inputs, so a change
    // leads to a redesign at the next sample.
    filterType = filterTypeValue;
}

float SynthParamEqDevice::amplitude (float linearGain) noexcept
{
    // A linear gain of 4 gives A = 2. A gain of 0 or below, or one that is not a number, gives
    // 0.01, because max returns its first argument when the comparison fails.
    return std::max (0.01f, std::sqrt (linearGain));
}

// Out of line: it runs only when a design input moves, and inlined into the per-sample command it
// would crowd the biquad's registers.
[[gnu::noinline]] SynthParamEqDevice::Coefficients SynthParamEqDevice::design (int type, float linearGain, float cutoffHz, float qValue,
                                                             float rate) noexcept
{
    return cookbook<float> (type, amplitude (linearGain), effectiveQ (qValue), cutoffHz, rate);
}

SynthParamEqDevice::CoefficientsOf<double> SynthParamEqDevice::designPrecisely (int type, float linearGain, float cutoffHz,
                                                                                float qValue, float rate) noexcept
{
    return cookbook<double> (type, amplitude (linearGain), effectiveQ (qValue), cutoffHz, rate);
}

bool SynthParamEqDevice::isStable (const Coefficients& c) noexcept
{
    const double a1 = c.a1, a2 = c.a2;
    // The stability triangle of a second-order denominator, checked in double. NaN coefficients
    // fail it, which sends the band to double precision.
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}

bool SynthParamEqDevice::needsDoublePrecision (const Coefficients& c, float cutoffHz, float rate) noexcept
{
    // Float is kept only while cutoff x 3000 >= rate: at 48 kHz that means 16 Hz and above.
    // Because the test is negated, a rate that is not a number also selects double.
    return ! (std::max (2.0f, cutoffHz) * 3000.0f >= rate) || ! isStable (c);
}

// Designs in double while the float design needs it; the state moves to the other precision with
// it, so the band does not restart. Out of line, as the design.
[[gnu::noinline]] void SynthParamEqDevice::switchPrecision (bool shouldBePrecise) noexcept
{
    // While precise, every change of the inputs redesigns in double, even when the precision
    // itself stays the same.
    if (shouldBePrecise)
        preciseCoefficients = designPrecisely (designInputs.type, designInputs.gain, designInputs.cutoff, designInputs.q,
                                               designInputs.rate);

    if (shouldBePrecise == precise)
        return;

    precise = shouldBePrecise;

    if (precise)
    {
        // The filter states are carried across to the other precision, so the band continues from
        // the same point instead of starting from silence.
        preciseLeft = { left.s1, left.s2 };
        preciseRight = { right.s1, right.s2 };
    }
    else
    {
        left = { (float) preciseLeft.s1, (float) preciseLeft.s2 };
        right = { (float) preciseRight.s1, (float) preciseRight.s2 };
    }
}

// Out of line, so that the float band keeps its registers.
[[gnu::noinline]] void SynthParamEqDevice::processPrecisely (float inLeft, float inRight) noexcept
{
    const auto& c = preciseCoefficients;
    outputLeft[0] = (float) processChannel (c, (double) inLeft, preciseLeft.s1, preciseLeft.s2);
    outputRight[0] = (float) processChannel (c, (double) inRight, preciseRight.s1, preciseRight.s2);
}

void SynthParamEqDevice::process()
{
    const float g = gainSmoother.stepTowards (on ? gain.gain : 1.0f);
    const float f = cutoffSmoother.step();
    const float qValue = qSmoother.step();

    // The rate is read every sample, so a change of engine rate counts as a changed input and
    // leads to a redesign.
    const DesignInputs inputs { filterType, g, f, qValue, context->engineRateFloat };

    // A NaN input never compares equal, so it is designed every time, as before.
    if (! (inputs == designInputs))
    {
        coefficients = design (inputs.type, inputs.gain, inputs.cutoff, inputs.q, inputs.rate);
        designInputs = inputs;
        // The choice of precision is judged from the float design that has just been made.
        switchPrecision (needsDoublePrecision (coefficients, inputs.cutoff, inputs.rate));
    }

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];

    if (precise) [[unlikely]]
    {
        processPrecisely (inLeft, inRight);
    }
    else
    {
        outputLeft[0] = processChannel (coefficients, inLeft, left.s1, left.s2);
        outputRight[0] = processChannel (coefficients, inRight, right.s1, right.s2);
    }

    // Analysis runs only while the spectrum has readers, and in a voice only for the voice on
    // display.
    if (document.getSpectrum().hasReaders() && (voiceContext == nullptr || voiceContext->isDisplayedVoice))
    {
        if (document.analyseOutput)
            analyse (outputLeft[0], outputRight[0]);
        else
            analyse (inLeft, inRight);
    }

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}

[[gnu::noinline]] void SynthParamEqDevice::analyse (float l, float r) noexcept
{
    // Only a sample that completes a frame, as reported by pushSample, goes on to the magnitude
    // step.
    if (analyser == nullptr || ! analyser->pushSample (l, r))
        return;

    // Packed spectra: pair 0 holds DC (and Nyquist, which the display has no bin for).
    const float* const spectrumL = analyser->getLeftSpectrum();
    const float* const spectrumR = analyser->getRightSpectrum();
    const float windowGain = analyser->getWindowGain();

    // Bin 0 takes the absolute value of the real DC term alone, because the second value of pair 0
    // belongs to Nyquist.
    magnitudes[0] = std::max (std::abs (spectrumL[0]), std::abs (spectrumR[0])) * windowGain;

    for (size_t k = 1; k < magnitudes.size(); ++k)
    {
        const float powerL = spectrumL[2 * k] * spectrumL[2 * k] + spectrumL[2 * k + 1] * spectrumL[2 * k + 1];
        const float powerR = spectrumR[2 * k] * spectrumR[2 * k] + spectrumR[2 * k + 1] * spectrumR[2 * k + 1];
        // Each bin shows the louder channel's magnitude, scaled by the window gain.
        magnitudes[k] = std::sqrt (std::max (powerL, powerR)) * windowGain;
    }

    // rate / analyserSize is the bin spacing in Hz; at 48 kHz it divides 48000 by the analyser
    // size.
    document.getSpectrum().writePeakDecay (magnitudes.data(), (int) magnitudes.size(),
                                           context->engineRateFloat / (float) analyserSize, displayDecay);
}
} // namespace tarvex
