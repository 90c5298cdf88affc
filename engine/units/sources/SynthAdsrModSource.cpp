/*
 * Runs the ADSR envelope one sample at a time: update turns the model's times, sustain and shapes
 * into per-sample steps and curves, note events move the stage and take the current level as the
 * new start, and process advances the phase and writes the level times the depth.
 */
#include "SynthAdsrModSource.h"

#include "catalogue/sources/DataModelAdsrModSource.h"
#include "EnvelopeStageStep.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthAdsrModSource::SynthAdsrModSource (DataModelAdsrModSource& adsrSource)
    : SynthModSourceBase (adsrSource, adsrSource.outputValue),
      depth (*this, adsrSource.getDepth()),
      source (adsrSource)
{
    installDirectProcessCommand (*this);
}

void SynthAdsrModSource::resetState()
{
    stage = idleStage;
    phase = 0.0f;
    level = 0.0f;
    modulationOutputs[0] = 0.0f;
}

void SynthAdsrModSource::update()
{
    // Times are turned into seconds at the current tempo, so tempo-synced times change only when
    // update runs after updateTempo.
    const auto stepOf = [this] (const DataModelTimeSource& time)
    {
        return (float) envelopeStageStep (time.getDurationSeconds (bpm), context->inverseEngineRate);
    };

    attackStep = stepOf (source.getAttack());
    decayStep = stepOf (source.getDecay());
    releaseStep = stepOf (source.getRelease());
    sustain = source.getSustain().committedValue;

    attackShape.setShape (source.getAttackShapeType().committedValue, source.getAttackShape().committedValue, false);
    decayShape.setShape (source.getDecayShapeType().committedValue, source.getDecayShape().committedValue, true);
    releaseShape.setShape (source.getReleaseShapeType().committedValue, source.getReleaseShape().committedValue, true);
}

void SynthAdsrModSource::process()
{
    switch (stage)
    {
        case attackStage:
            phase += attackStep;

            if (phase >= 1.0f)
            {
                // Crossing the end pins the level to 1 exactly; decay begins at phase 0 on the
                // next sample.
                stage = decayStage;
                phase = 0.0f;
                level = 1.0f;
            }
            else
            {
                // startLevel lets a retriggered note rise from where the envelope was, without a
                // jump.
                level = startLevel + (1.0f - startLevel) * attackShape.apply (phase);
            }
            break;

        case decayStage:
            phase += decayStep;

            if (phase >= 1.0f)
            {
                stage = sustainStage;
                phase = 0.0f;
                level = sustain;
            }
            else
            {
                level = sustain + (1.0f - sustain) * decayShape.apply (phase);
            }
            break;

        case sustainStage:
            // Read each sample, so a changed sustain takes effect at the next update with no new
            // note.
            level = sustain;
            break;

        case releaseStage:
            phase += releaseStep;

            if (phase < 1.0f)
            {
                // Release scales its shape by the level found at note-off, e.g. a note-off at 0.6
                // falls from 0.6.
                level = releaseShape.apply (phase) * startLevel;
            }
            else
            {
                stage = idleStage;
                phase = 0.0f;
                level = 0.0f;
            }
            break;

        default:
            level = 0.0f;
            break;
    }

    modulationOutputs[0] = level * depth.value;
}

void SynthAdsrModSource::publish()
{
    SynthModSourceBase::publish();
    // The stage number plus its phase: halfway through decay reads 1.5, idle reads 4.
    source.stagePosition = (float) stage + phase;
}

void SynthAdsrModSource::noteOn()
{
    phase = 0.0f;
    stage = attackStage;
    startLevel = level;
}

void SynthAdsrModSource::noteOff()
{
    // Release and idle ignore a note-off, so a second one cannot restart the release.
    if (stage >= releaseStage)
        return;

    startLevel = level;
    phase = 0.0f;
    stage = releaseStage;
}

void SynthAdsrModSource::updateTempo()
{
    // Without a transport the last tempo stays, 120 to begin with.
    if (context->transport != nullptr)
        bpm = context->transport->bpm;
}
} // namespace tarvex
