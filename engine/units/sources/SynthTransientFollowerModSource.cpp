/*
 * Follows transients in the summed stereo input through an optional pre-filter, a level detector
 * and two decibel envelopes, one fast and one slow. Their difference, scaled and offset through
 * smoothers and passed through a response shape, is the output. update derives the coefficients
 * and smoother targets once per block, and process runs the chain per sample and writes peak
 * values to the history.
 */
#include "SynthTransientFollowerModSource.h"

#include "catalogue/sources/DataModelTransientFollowerModSource.h"
#include "runtime/EngineContext.h"
#include "runtime/SanitisedInput.h"
#include "units/DirectProcessCommand.h"
#include "units/dsp/TimeConstant.h"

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
}

float SynthTransientFollowerModSource::outputScale (float attackSeconds, float gainDecibels) noexcept
{
    // A gain of -100 dB or below mutes; 6 dB gives about 1.995.
    const double g = gainDecibels > -100.0f ? std::pow (10.0, gainDecibels * 0.05) : 0.0;
    // log2 of the attack in half microseconds above 0.5 ms: 9.97 at 1 ms, 20.93 at 1 s.
    return (float) (0.390625 / std::log2 (((double) attackSeconds - 0.0005) * 2000000.0) * g);
}

void SynthTransientFollowerModSource::prepare (double engineRate)
{
    display.setRate (engineRate);
    releaseCoefficient = (float) std::exp (-9.996723259169276 / engineRate); // 100 ms
    preFilter.prepare (engineRate);
}

void SynthTransientFollowerModSource::resetState()
{
    // Both envelopes start at the floor, so their difference starts at 0.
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
    // The attack sets both the slow envelope's rise and, through outputScale, the output scale.
    attackCoefficient = timeConstantCoefficient (attackSeconds, rate);
    scaleTarget = outputScale (attackSeconds, document.getGain().committedValue);
    offsetTarget = document.getOffset().committedValue;

    // Below Nyquist at any engine rate (16 kHz is Nyquist at 32 kHz).
    cutoffTarget = std::min (document.getPreFilterFrequency().committedValue.get(), (float) (rate * 0.45));

    preFilter.update (document.getPreFilterType().committedValue, document.getPreFilterAudition()->committedValue, *context);

    // Off, the frequency follows its value at once, so switching the filter on starts there.
    cutoff.setSmoothingEnabled (preFilter.isOn());
}

void SynthTransientFollowerModSource::process()
{
    // Sanitised as the engine takes its input, so that no filter or detector state turns non-finite.
    float x = sanitisedStereoSum (inputLeft[0], inputRight[0]);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;

    if (preFilter.isOn())
        x = preFilter.process (x, cutoff.step());

    if (preFilter.isAuditioning())
        FollowerPreFilter::audition (*context, x);

    // The level is halved because x sums two channels.
    const float level = detector.process (x) * 0.5f;
    // A zero level, or one below the floor, gives silenceDecibels, so log10 never sees 0.
    const float dB = level > 0.0f ? std::max (20.0f * std::log10 (level), silenceDecibels) : silenceDecibels;

    // The fast envelope jumps to any rise and falls with the 100 ms release. The slow one rises at
    // the attack rate, so a sudden rise opens the gap that is measured below.
    envFast = dB > envFast ? dB : dB + (envFast - dB) * releaseCoefficient;
    envSlow = dB + (envSlow - dB) * (dB > envSlow ? attackCoefficient : releaseCoefficient);

    // Fast -10 dB, slow -30 dB, scale 0.02 and offset 0 give 20 x 0.02 = 0.4.
    float y = (envFast - envSlow) * scale.step() + offset.step();
    y = y >= 0.0f ? std::min (y, 1.0f) : 0.0f; // NaN gives 0

    const float out = response.apply (y);
    modulationOutputs[0] = out;

    // The largest output since the last display step is written, so short peaks between steps
    // still show.
    peak = std::max (peak, out);
    if (display.tick())
    {
        document.history.write (peak);
        peak = 0.0f;
    }
}
} // namespace tarvex
