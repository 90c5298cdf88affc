/*
 * Runs the AR gate envelope as a value in double precision: update turns attack, hold and release
 * times into per-sample steps, note events set the attacking and releasing flags, and process
 * moves the value accordingly.
 */
#include "SynthArModSource.h"

#include "catalogue/sources/DataModelArModSource.h"
#include "EnvelopeStageStep.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthArModSource::SynthArModSource (DataModelArModSource& arSource)
    : SynthModSourceBase (arSource, arSource.outputValue),
      source (arSource)
{
    installDirectProcessCommand (*this);
}

void SynthArModSource::resetState()
{
    attacking = releasing = false;
    value = 0.0;
    holdPhase = 0.0;
}

void SynthArModSource::update()
{
    const auto inverseRate = context->inverseEngineRate;
    attackStep = envelopeStageStep (source.getAttack().getDurationSeconds (bpm), inverseRate);
    holdStep = envelopeStageStep (source.getHold().getDurationSeconds (bpm), inverseRate);
    releaseStep = -envelopeStageStep (source.getRelease().getDurationSeconds (bpm), inverseRate);
}

void SynthArModSource::process()
{
    if (attacking)
    {
        // A note-on keeps the value, so a retrigger rises from where it was.
        value = std::min (value + attackStep, 1.0);
    }
    else if (releasing)
    {
        if (holdPhase < 1.0)
        {
            // The value is held until the hold phase reaches 1.
            holdPhase += holdStep;
        }
        else
        {
            value += releaseStep;

            // Written as a negation, so a NaN value also ends the release.
            if (! (value >= 0.0))
            {
                releasing = false;
                value = 0.0;
            }
        }
    }
    else
    {
        value = 0.0;
    }

    modulationOutputs[0] = (float) value;
}

void SynthArModSource::noteOn()
{
    attacking = true;
    releasing = false;
    holdPhase = 0.0;
}

void SynthArModSource::noteOff()
{
    // A note that never rose has nothing to release.
    if (attacking && value > 0.0)
    {
        holdPhase = 0.0;
        releasing = true;
    }

    attacking = false;
}

void SynthArModSource::updateTempo()
{
    if (context->transport != nullptr)
        bpm = context->transport->bpm;
}
} // namespace tarvex
