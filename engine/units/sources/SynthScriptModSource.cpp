/*
 * Evaluates a compiled expression on a phase clock. update and tempo events recompute the
 * increment through stepRate. process evaluates when evaluateNow is set, interpolates between the
 * last two results and advances the phase. A wrap of the phase sets evaluateNow for the next
 * sample.
 */
#include "SynthScriptModSource.h"

#include "catalogue/sources/DataModelScriptModSource.h"
#include "datamodel/HostTempo.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
SynthScriptModSource::SynthScriptModSource (DataModelScriptModSource& scriptSource)
    : SynthModSourceBase (scriptSource, scriptSource.outputValue),
      inputA (*this, scriptSource.getInputA()),
      inputB (*this, scriptSource.getInputB()),
      source (scriptSource)
{
    installDirectProcessCommand (*this);
}

void SynthScriptModSource::prepare (double engineRate)
{
    display.setRate (engineRate);
}

void SynthScriptModSource::resetState()
{
    // Forces an evaluation on the first processed sample, and firstResult makes that result both
    // interpolation ends.
    evaluateNow = true;
    firstResult = true;
    phase = 0.0;
    currentResult = 0.0f;
    display.restart();
}

void SynthScriptModSource::update()
{
    bipolar = source.getBipolar().committedValue;
    stepRate();
}

void SynthScriptModSource::updateTempo()
{
    if (context->transport != nullptr)
    {
        bpm = context->transport->bpm;
        position = context->transport->ppqPosition;
        playing = context->transport->isPlaying;
    }

    stepRate();
}

void SynthScriptModSource::stepRate() noexcept
{
    const double tempo = usableTempo (bpm);
    const double rate = std::max (source.getEvaluationRate().getRateHz (tempo), 0.0001);
    // This is recomputed at each tempo event too, because a tempo-synced rate follows the bpm.
    phaseIncrement = rate / context->engineRate;

    if (source.getTransportSync().committedValue && playing && std::isfinite (position))
    {
        // The fractional part, in 0..1 for a negative song position (a host's pre-roll) too.
        const double evaluations = position * 60.0 / tempo * rate;
        // Beat 2.1 at 120 bpm is 1.05 s, which at 4 Hz is 4.2 evaluations, so the phase is 0.2.
        // Beat -0.3 gives -0.6 evaluations, so the phase is 0.4.
        phase = evaluations - std::floor (evaluations);
    }
}

void SynthScriptModSource::noteOn()
{
    // While synced, a note-on neither restarts the phase nor forces an evaluation, so every voice
    // stays on the song grid.
    if (source.getTransportSync().committedValue)
        return;

    evaluateNow = true;
    phase = 0.0;
    display.restart();
}

void SynthScriptModSource::evaluate() noexcept
{
    const auto& expression = source.getCode().getCommittedProgram().expression;
    // The third variable is the current result, so the formula can build on its own last output.
    const auto result = expression.evaluate ({ inputA.value, inputB.value, currentResult });
    const auto value = (float) result.number;

    // Booleans, and results that are not finite numbers in single precision, are no result.
    if (result.isBoolean || ! std::isfinite (value))
    {
        source.setStatus (expression.isValid() ? DataModelScriptModSource::notNumericText : expression.getError());
        // A zero increment holds the phase, so no evaluation is retried in this block; the next
        // stepRate restores the increment.
        phaseIncrement = 0.0; // until the next block
        return;
    }

    source.setStatus ("");
    // After a reset the first result becomes both ends, so Linear starts flat rather than ramping
    // from 0.
    previousResult = firstResult ? value : currentResult;
    currentResult = value;
    firstResult = false;
}

void SynthScriptModSource::process()
{
    if (evaluateNow)
    {
        evaluate();
        evaluateNow = false;
    }

    const float target = source.getInterpolation().committedValue == DataModelScriptModSource::step
                             ? currentResult
                             : previousResult + (currentResult - previousResult) * (float) phase;
    const float y = juce::jlimit (0.0f, 1.0f, target);
    modulationOutputs[0] = bipolar ? y - 0.5f : y;

    phase += phaseIncrement;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        evaluateNow = true;
    }

    if (display.tick() && (voiceContext == nullptr || voiceContext->isDisplayedVoice))
        source.history.write (y);
}
} // namespace tarvex
