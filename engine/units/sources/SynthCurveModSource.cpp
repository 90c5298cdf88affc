/*
 * Plays the drawn curve as a one-shot envelope. update caches the committed curve and the
 * per-sample step for the tempo-aware duration, and process reads the curve at the position and
 * then advances it. A reset puts the position at 1, so the output rests at the curve's end until a
 * note event sets it back to 0.
 */
#include "SynthCurveModSource.h"

#include "catalogue/sources/DataModelCurveModSource.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>

namespace tarvex
{
SynthCurveModSource::SynthCurveModSource (DataModelCurveModSource& curveSource)
    : SynthModSourceBase (curveSource, curveSource.outputValue),
      depth (*this, curveSource.getDepth()),
      source (curveSource)
{
    installDirectProcessCommand (*this);
}

void SynthCurveModSource::resetState()
{
    gate = false;
    position = 1.0;
}

void SynthCurveModSource::update()
{
    curve = source.getCurve().getCommittedView (false);

    const double seconds = source.getDuration().getDurationSeconds (bpm);
    // A duration of 0 s or less gives a step of 1, so the curve ends after one sample; 0.5 s at 48
    // kHz gives 1/24000 per sample.
    increment = seconds > 0.0 ? context->inverseEngineRate / seconds : 1.0;
    // Brings a position that ran past the end back to 1.
    position = std::min (position, 1.0);
}

void SynthCurveModSource::process()
{
    modulationOutputs[0] = evaluateUserCurve (curve, (float) position) * depth.value;
    position += increment;
}

void SynthCurveModSource::publish()
{
    SynthModSourceBase::publish();
    source.getCurve().playPosition = (float) std::min (position, 1.0);
}

void SynthCurveModSource::noteOn()
{
    gate = true;

    if (! source.getReleaseTrigger().committedValue)
        position = 0.0;
}

void SynthCurveModSource::noteOff()
{
    // With the release trigger, note-on only sets the gate, and the first note-off after it
    // restarts the curve once.
    if (source.getReleaseTrigger().committedValue && gate)
    {
        position = 0.0;
        gate = false;
    }
}

void SynthCurveModSource::updateTempo()
{
    if (context->transport != nullptr)
        bpm = context->transport->bpm;
}
} // namespace tarvex
