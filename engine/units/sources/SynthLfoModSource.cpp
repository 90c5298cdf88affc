/*
 * Generates a periodic or random wave from a phase in cycles, scaled by a modulated depth and
 * centred on 0 when bipolar. update caches the committed shape, polarity, sync, phase offset and
 * custom curve; process moves the phase by the free or synced frequency each sample. updateTempo
 * works out the synced frequency from the host tempo and, while the transport plays, locks the
 * phase to the song position. The two random values are the current and next steps of the random
 * shapes, moved on at each cycle's end.
 */
#include "SynthLfoModSource.h"

#include "catalogue/sources/DataModelLfoModSource.h"
#include "datamodel/HostTempo.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

#include <cmath>

namespace tarvex
{
namespace
{
using Shape = DataModelLfoModSource::Shape;

// The fractional part, in 0..1 for negative values too (a host's pre-roll has a negative song
// position).
double wrapCycles (double x) noexcept { return x - std::floor (x); }
} // namespace

SynthLfoModSource::SynthLfoModSource (DataModelLfoModSource& lfoSource)
    : SynthModSourceBase (lfoSource, lfoSource.outputValue),
      rate (*this, lfoSource.getRate()),
      depth (*this, lfoSource.getDepth()),
      source (lfoSource)
{
    installDirectProcessCommand (*this);

    // Reseeded from the unit index by initialise, before the audio thread plays it.
    random.setSeedRandomly();
    // Two values ready, so the random shapes have steps from the first sample.
    random0 = random.nextFloat();
    random1 = random.nextFloat();
}

void SynthLfoModSource::initialise()
{
    // A seed from the unit index gives each unit a repeatable sequence.
    random.setSeed (unitIndex + seedOffset);
    resetState();
}

void SynthLfoModSource::resetState()
{
    phase = 0.0;
    random0 = random.nextFloat();
    random1 = random.nextFloat();
}

void SynthLfoModSource::update()
{
    shape = source.getShape().committedValue;
    bipolar = source.getBipolar().committedValue;
    transportSync = source.getTransportSync().committedValue;
    phaseOffset = source.getPhaseOffset().committedValue;
    curve = source.getCurve().getCommittedView (false);
}

float SynthLfoModSource::shapeValue (double c, double increment) noexcept
{
    // True when this step wraps the phase: c = 0.99 with an increment of 0.02 ends the cycle.
    const bool cycleEnds = c + increment >= 1.0;

    switch (shape)
    {
        case Shape::sine:     return (float) ((std::sin (juce::MathConstants<double>::twoPi * c) + 1.0) * 0.5);
        case Shape::triangle: return (float) (c < 0.5 ? 2.0 * c : 2.0 * (1.0 - c));
        case Shape::saw:      return (float) c;
        case Shape::square:   return c >= 0.5 ? 1.0f : 0.0f;

        case Shape::sampleAndHold:
        {
            const float held = random0;

            if (cycleEnds)
                random0 = random.nextFloat();

            return held;
        }

        case Shape::smoothRandom:
        {
            // Ramps linearly from the current to the next value across the cycle.
            const float ramp = random0 + (random1 - random0) * (float) c;

            if (cycleEnds)
            {
                random0 = random1;
                random1 = random.nextFloat();
            }

            return ramp;
        }

        case Shape::custom: return evaluateUserCurve (curve, (float) c);
        default:            return 0.0f;
    }
}

void SynthLfoModSource::process()
{
    const double frequency = transportSync ? syncedFrequency : (double) rate.value;
    const double increment = frequency * context->inverseEngineRate;

    // The offset moves only the read point; the running phase carries none.
    readPhase = wrapCycles (phaseOffset + phase);
    const float d = shapeValue (readPhase, increment);
    phase = wrapCycles (phase + increment);

    // Bipolar shifts 0..1 to -0.5..0.5 before the depth scales it.
    modulationOutputs[0] = (bipolar ? d - 0.5f : d) * depth.value;
}

void SynthLfoModSource::publish()
{
    SynthModSourceBase::publish();
    source.displayPhase = (float) readPhase;
    source.randomValue = random0;
    source.nextRandomValue = random1;
    source.getCurve().playPosition = (float) readPhase;
}

void SynthLfoModSource::noteOn()
{
    if (! source.getRetrigger().committedValue)
        return;

    if (shape == Shape::sampleAndHold)
    {
        // Sample and hold starts the new cycle on a fresh value.
        random0 = random.nextFloat();
    }
    else if (shape == Shape::smoothRandom)
    {
        // Carry on from where the ramp stands rather than jump.
        random0 += (random1 - random0) * (float) phase;
        random1 = random.nextFloat();
    }

    phase = 0.0;
}

void SynthLfoModSource::updateTempo()
{
    if (context->transport == nullptr)
        return;

    const auto& transport = *context->transport;
    bpm = transport.bpm;
    ppqPosition = transport.ppqPosition;
    isPlaying = transport.isPlaying;

    if (! source.getTransportSync().committedValue)
        return;

    syncedFrequency = source.getRate().from.getRateHz (bpm);

    // Quarter notes times Hz times 60 / bpm gives cycles: 120 bpm, 2 Hz and ppq 3 give 3, wrapped
    // to phase 0.
    if (isPlaying && std::isfinite (ppqPosition))
        phase = wrapCycles (ppqPosition * syncedFrequency * 60.0 / usableTempo (bpm));
}
} // namespace tarvex
