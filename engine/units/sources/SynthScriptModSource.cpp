#include "SynthScriptModSource.h"

#include "catalogue/sources/DataModelScriptModSource.h"
#include "datamodel/HostTempo.h"
#include "datamodel/RetireList.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
SynthScriptModSource::SynthScriptModSource (DataModelScriptModSource& scriptSource, FormulaProgram& program)
    : SynthModSourceBase (scriptSource, scriptSource.outputValue),
      inputA (*this, scriptSource.getInputA()),
      inputB (*this, scriptSource.getInputB()),
      source (scriptSource),
      running (&program)
{
    running->incReferenceCount();
    installDirectProcessCommand (*this);
}

SynthScriptModSource::~SynthScriptModSource()
{
    if (auto* notTaken = offered.exchange (nullptr))
        notTaken->decReferenceCount();

    running->decReferenceCount();
}

void SynthScriptModSource::offerProgram (FormulaProgram& program, RetireList* list)
{
    program.incReferenceCount();
    retireList.store (list);

    // One the audio thread never took over is let go of here, on the builder thread.
    if (auto* replaced = offered.exchange (&program))
        replaced->decReferenceCount();
}

void SynthScriptModSource::takeOverOfferedProgram() noexcept
{
    // Only this thread empties the slot, so a program seen here is still there below (or a newer
    // one the builder put in its place). Without room in the retire list the change waits.
    if (offered.load() == nullptr)
        return;

    auto* list = retireList.load();

    if (list == nullptr || ! list->reserve (1))
        return;

    list->retire (running);
    running = offered.exchange (nullptr);
}

void SynthScriptModSource::prepare (double engineRate)
{
    display.setRate (engineRate);
}

void SynthScriptModSource::resetState()
{
    evaluateNow = true;
    firstResult = true;
    phase = 0.0;
    currentResult = 0.0f;
    display.restart();
}

void SynthScriptModSource::update()
{
    takeOverOfferedProgram();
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
    phaseIncrement = rate / context->engineRate;

    if (source.getTransportSync().committedValue && playing && std::isfinite (position))
    {
        // The fractional part, in 0..1 for a negative song position (a host's pre-roll) too.
        const double evaluations = position * 60.0 / tempo * rate;
        phase = evaluations - std::floor (evaluations);
    }
}

void SynthScriptModSource::noteOn()
{
    if (source.getTransportSync().committedValue)
        return;

    evaluateNow = true;
    phase = 0.0;
    display.restart();
}

void SynthScriptModSource::evaluate() noexcept
{
    const auto& expression = running->expression;
    const auto result = expression.evaluate ({ inputA.value, inputB.value, currentResult });
    const auto value = (float) result.number;

    // Booleans, and results that are not finite numbers in single precision, are no result.
    if (result.isBoolean || ! std::isfinite (value))
    {
        source.setStatus (expression.isValid() ? DataModelScriptModSource::notNumericText : expression.getError());
        phaseIncrement = 0.0; // until the next block
        return;
    }

    source.setStatus ("");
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
