/*
 * Smooths its modulated input with a one-pole lag whose coefficient is picked each sample by
 * direction, and feeds a peak display. The two TimeCoefficient caches keep the exponential off the
 * sample path while the rise and fall times hold still.
 */
#include "SynthFilterModSource.h"

#include "SynthEnvelopeFollowerModSource.h"
#include "catalogue/sources/DataModelFilterModSource.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>

namespace tarvex
{
float SynthFilterModSource::TimeCoefficient::of (float newSeconds, double engineRate) noexcept
{
    // The first call computes, since no time starts at -1 seconds.
    if (newSeconds != seconds)
    {
        seconds = newSeconds;
        coefficient = SynthEnvelopeFollowerModSource::timeCoefficient (seconds, engineRate); // the followers' time law
    }

    return coefficient;
}

SynthFilterModSource::SynthFilterModSource (DataModelFilterModSource& filterSource)
    : SynthModSourceBase (filterSource, filterSource.outputValue),
      input (*this, filterSource.getInput()),
      rise (*this, filterSource.getRise()),
      fall (*this, filterSource.getFall()),
      source (filterSource)
{
    installDirectProcessCommand (*this);
}

void SynthFilterModSource::prepare (double engineRate)
{
    display.setRate (engineRate);
    // Cleared because a coefficient depends on the rate, so the next sample recomputes it.
    riseCoefficient = {};
    fallCoefficient = {};
}

void SynthFilterModSource::resetState()
{
    primed = false;
    displayPeak = 0.0f;
    display.restart();
}

void SynthFilterModSource::process()
{
    const float x = input.value;

    if (! primed)
    {
        // The state starts at the first input, so a reset does not glide from 0.
        state = x;
        primed = true;
    }

    const bool rising = x > state;
    const float k = rising ? riseCoefficient.of (rise.value, context->engineRate)
                           : fallCoefficient.of (fall.value, context->engineRate);
    // k of 0 (a time of 0) puts the state on x at once.
    state = (state - x) * k + x;

    modulationOutputs[0] = source.getBipolar().committedValue ? state - 0.5f : state;

    // Only the displayed voice, or a unit outside a voice, writes, and only while the display has
    // readers.
    if ((voiceContext == nullptr || voiceContext->isDisplayedVoice) && source.getDisplay().hasReaders())
        writeDisplay();
}

void SynthFilterModSource::writeDisplay() noexcept
{
    displayPeak = std::max (displayPeak, state);

    if (display.tick())
    {
        source.getDisplay().writeFrame (&displayPeak);
        // Each frame holds the peak over its step; the next starts from the current state.
        displayPeak = state;
    }
}
} // namespace tarvex
