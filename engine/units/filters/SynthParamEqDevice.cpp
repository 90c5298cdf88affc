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
    float processChannel (const SynthParamEqDevice::Coefficients& c, float x, float& s1, float& s2) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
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
    if (analyser == nullptr)
        analyser = std::make_unique<SpectrumAnalyzer>();

    analyser->prepare (analyserSize, analyserHop);
    displayDecay = (float) std::exp (-10000.0 / engineRate);
    resetState();
}

void SynthParamEqDevice::resetState()
{
    left = {};
    right = {};
}

void SynthParamEqDevice::update()
{
    filterType = filterTypeValue;
}

float SynthParamEqDevice::amplitude (float linearGain) noexcept
{
    return std::max (0.01f, std::sqrt (linearGain));
}

// Out of line: it runs only when a design input moves, and inlined into the per-sample command it
// would crowd the biquad's registers.
[[gnu::noinline]] SynthParamEqDevice::Coefficients SynthParamEqDevice::design (int type, float linearGain, float cutoffHz, float qValue,
                                                             float rate) noexcept
{
    if (type < DataModelParamEqDevice::peak || type > DataModelParamEqDevice::highShelf)
        return {};

    const float a = amplitude (linearGain);
    const float qe = effectiveQ (qValue);
    const float w = juce::MathConstants<float>::twoPi * std::max (2.0f, cutoffHz) / rate;
    const float sn = std::sin (w);
    const float cs = std::cos (w);

    // At unity gain (A = 1) every b below equals its a bit for bit, which makes the band an exact
    // identity: the factors of 2 and A are exact and the shelf terms in (A - 1) vanish.
    if (type == DataModelParamEqDevice::peak)
    {
        const float alpha = sn / (2.0f * qe);
        const float a0 = 1.0f + alpha / a;
        const float b1 = -2.0f * cs / a0;
        return { (1.0f + alpha * a) / a0, b1, (1.0f - alpha * a) / a0, b1, (1.0f - alpha / a) / a0 };
    }

    const float beta = sn * std::sqrt (a) / qe;
    const float sum = a + 1.0f;
    const float difference = a - 1.0f;

    if (type == DataModelParamEqDevice::lowShelf)
    {
        const float a0 = sum + difference * cs + beta;
        return { a * (sum - difference * cs + beta) / a0,
                 2.0f * a * (difference - sum * cs) / a0,
                 a * (sum - difference * cs - beta) / a0,
                 -2.0f * (difference + sum * cs) / a0,
                 (sum + difference * cs - beta) / a0 };
    }

    const float a0 = sum - difference * cs + beta;
    return { a * (sum + difference * cs + beta) / a0,
             -2.0f * a * (difference + sum * cs) / a0,
             a * (sum + difference * cs - beta) / a0,
             2.0f * (difference - sum * cs) / a0,
             (sum - difference * cs - beta) / a0 };
}

void SynthParamEqDevice::process()
{
    const float g = gainSmoother.stepTowards (on ? gain.gain : 1.0f);
    const float f = cutoffSmoother.step();
    const float qValue = qSmoother.step();

    const DesignInputs inputs { filterType, g, f, qValue, context->engineRateFloat };

    // A NaN input never compares equal, so it is designed every time, as before.
    if (! (inputs == designInputs))
    {
        coefficients = design (inputs.type, inputs.gain, inputs.cutoff, inputs.q, inputs.rate);
        designInputs = inputs;
    }

    const auto& c = coefficients;

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    outputLeft[0] = processChannel (c, inLeft, left.s1, left.s2);
    outputRight[0] = processChannel (c, inRight, right.s1, right.s2);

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
    if (analyser == nullptr || ! analyser->pushSample (l, r))
        return;

    // Packed spectra: pair 0 holds DC (and Nyquist, which the display has no bin for).
    const float* const spectrumL = analyser->getLeftSpectrum();
    const float* const spectrumR = analyser->getRightSpectrum();
    const float windowGain = analyser->getWindowGain();

    magnitudes[0] = std::max (std::abs (spectrumL[0]), std::abs (spectrumR[0])) * windowGain;

    for (size_t k = 1; k < magnitudes.size(); ++k)
    {
        const float powerL = spectrumL[2 * k] * spectrumL[2 * k] + spectrumL[2 * k + 1] * spectrumL[2 * k + 1];
        const float powerR = spectrumR[2 * k] * spectrumR[2 * k] + spectrumR[2 * k + 1] * spectrumR[2 * k + 1];
        magnitudes[k] = std::sqrt (std::max (powerL, powerR)) * windowGain;
    }

    document.getSpectrum().writePeakDecay (magnitudes.data(), (int) magnitudes.size(),
                                           context->engineRateFloat / (float) analyserSize, displayDecay);
}
} // namespace tarvex
