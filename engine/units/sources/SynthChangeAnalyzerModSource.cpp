/*
 * Turns the input's rate of change into a modulation value: update sets the lag coefficient,
 * polarity and curve for the engine rate, and process smooths the input, differentiates it per
 * second, shapes it and feeds the displayed history.
 */
#include "SynthChangeAnalyzerModSource.h"

#include "catalogue/sources/DataModelChangeAnalyzerModSource.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>

namespace tarvex
{
SynthChangeAnalyzerModSource::SynthChangeAnalyzerModSource (DataModelChangeAnalyzerModSource& changeSource)
    : SynthModSourceBase (changeSource, changeSource.outputValue),
      input (*this, changeSource.getInput()),
      source (changeSource)
{
    installDirectProcessCommand (*this);
}

void SynthChangeAnalyzerModSource::resetState()
{
    primed = false;
}

void SynthChangeAnalyzerModSource::update()
{
    const auto rate = (float) context->engineRate;
    display.setRate (context->engineRate);
    // At 44.1 kHz this runs from 0.0005 per sample at smoothing 1 to 0.00075 at smoothing 0.
    coefficient = (1.0f - source.getSmoothing().committedValue) * (11.025f / rate) + 22.05f / rate;
    bipolar = source.getBipolar().committedValue;
    curve.setShape (source.getResponseShapeType().committedValue, source.getResponseShape().committedValue, false);
}

float SynthChangeAnalyzerModSource::respond (float rate) const noexcept
{
    if (! bipolar)
        return curve.apply (std::clamp (rate * 0.5f, 0.0f, 1.0f));

    // Rates of -2..2 map to u in 0..1; each side is then folded back to 0..1 for the curve, e.g. a
    // fall of 1 per second gives curve (0.5) times -0.5.
    const float u = rate * 0.25f + 0.5f;

    if (u > 0.5f)
        return curve.apply (std::min (2.0f * u - 1.0f, 1.0f)) * 0.5f;

    return curve.apply (std::min (1.0f - 2.0f * u, 1.0f)) * -0.5f;
}

void SynthChangeAnalyzerModSource::process()
{
    const float x = input.value;

    if (primed)
    {
        smoothed += (x - smoothed) * coefficient;
    }
    else
    {
        // The first sample after a reset starts the lag at the input, so the change reads 0
        // instead of a jump from the old state.
        smoothed = x;
        previous = x;
        primed = true;
    }

    const float change = context->engineRateFloat * (smoothed - previous);
    previous = smoothed;

    const float output = respond (change);
    modulationOutputs[0] = output;

    // Only the displayed voice, or a source without a voice, writes the history; bipolar values
    // are raised by 0.5 into 0..1.
    if ((voiceContext == nullptr || voiceContext->isDisplayedVoice) && display.tick())
        source.history.write (bipolar ? output + 0.5f : output);
}
} // namespace tarvex
