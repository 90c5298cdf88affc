#include "SynthTransientFollowerModSource.h"

#include "catalogue/sources/DataModelTransientFollowerModSource.h"
#include "runtime/EngineContext.h"
#include "runtime/SanitisedInput.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
SynthTransientFollowerModSource::SynthTransientFollowerModSource (DataModelTransientFollowerModSource& source)
    : SynthModSourceBase (source, source.outputValue),
      document (source)
{
    installDirectProcessCommand (*this);
    addSmoother (scale);
    addSmoother (offset);
    addSmoother (cutoff);
    preFilter.prepare (2, preFilter.sampleRate);
}

float SynthTransientFollowerModSource::outputScale (float attackSeconds, float gainDecibels) noexcept
{
    const double g = gainDecibels > -100.0f ? std::pow (10.0, gainDecibels * 0.05) : 0.0;
    // log2 of the attack in half microseconds above 0.5 ms: 9.97 at 1 ms, 20.93 at 1 s.
    return (float) (0.390625 / std::log2 (((double) attackSeconds - 0.0005) * 2000000.0) * g);
}

void SynthTransientFollowerModSource::prepare (double engineRate)
{
    display.setRate (engineRate);
    releaseCoefficient = (float) std::exp (-9.996723259169276 / engineRate); // 100 ms
    preFilter.prepare (2, engineRate);
}

void SynthTransientFollowerModSource::resetState()
{
    envFast = envSlow = silenceDecibels;
    modulationOutputs[0] = 0.0f;
    detector.reset();
    preFilter.reset();
}

void SynthTransientFollowerModSource::update()
{
    const double rate = context->engineRate;
    const float attackSeconds = document.getAttack().committedValue;

    response.setShape (document.getResponseShapeType().committedValue, document.getResponseShape().committedValue, false);
    attackCoefficient = (float) std::exp (-0.9996723408132061 / ((double) attackSeconds * rate));
    scaleTarget = outputScale (attackSeconds, document.getGain().committedValue);
    offsetTarget = document.getOffset().committedValue;

    // Below Nyquist at any engine rate (16 kHz is Nyquist at 32 kHz).
    cutoffTarget = std::min (document.getPreFilterFrequency().committedValue.get(), (float) (rate * 0.45));

    // Off, the frequency follows its value at once, so switching the filter on starts there.
    preFilterType = document.getPreFilterType().committedValue;
    cutoff.setSmoothingEnabled (preFilterType > 0);

    switch (preFilterType)
    {
        case 1: preFilter.type = StateVariableFilter::normalisedBandPass; break;
        case 2: preFilter.type = StateVariableFilter::lowPass; break;
        case 3: preFilter.type = StateVariableFilter::highPass; break;
        default: break;
    }

    auditioning = document.getPreFilterAudition()->committedValue;
    context->triggerAudition = context->triggerAudition || auditioning;
}

void SynthTransientFollowerModSource::process()
{
    // Sanitised as the engine takes its input, so that no filter or detector state turns non-finite.
    float x = sanitisedStereoSum (inputLeft[0], inputRight[0]);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;

    if (preFilterType > 0)
    {
        const float fc = cutoff.step();

        // The tangent only when the smoothed frequency moved.
        if (fc != preFilter.cutoff)
            preFilter.setCutoffAndResonance (fc, preFilter.resonance);

        x = preFilter.processSample (0, preFilter.processSample (1, x));
    }

    if (auditioning)
    {
        auto& buffer = context->auditionBuffer;
        if (buffer.getNumChannels() > 0 && juce::isPositiveAndBelow (context->sampleIndex, buffer.getNumSamples()))
            buffer.getWritePointer (0)[context->sampleIndex] = x * 0.5f;
    }

    float a, b;
    detector.processSample (x, a, b);
    const float level = std::max ({ std::abs (a), std::abs (x), std::abs (b) }) * 0.5f;
    const float dB = level > 0.0f ? std::max (20.0f * std::log10 (level), silenceDecibels) : silenceDecibels;

    envFast = dB > envFast ? dB : dB + (envFast - dB) * releaseCoefficient;
    envSlow = dB + (envSlow - dB) * (dB > envSlow ? attackCoefficient : releaseCoefficient);

    float y = (envFast - envSlow) * scale.step() + offset.step();
    y = y >= 0.0f ? std::min (y, 1.0f) : 0.0f; // NaN gives 0

    const float out = response.apply (y);
    modulationOutputs[0] = out;

    peak = std::max (peak, out);
    if (display.tick())
    {
        document.history.write (peak);
        peak = 0.0f;
    }
}
} // namespace tarvex
