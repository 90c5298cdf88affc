/*
 * Simulates a spring per sample. prepare sets the rate-dependent stiffness and damping scales.
 * resetState clears started, so the first processed sample places the mass on the input at rest.
 * process integrates the motion, forms and clamps the output and feeds the display.
 */
#include "SynthSpringModSource.h"

#include "catalogue/sources/DataModelSpringModSource.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>

namespace tarvex
{
SynthSpringModSource::SynthSpringModSource (DataModelSpringModSource& springSource)
    : SynthModSourceBase (springSource, springSource.outputValue),
      input (*this, springSource.getInput()),
      stiffness (*this, springSource.getStiffness()),
      damping (*this, springSource.getDamping()),
      source (springSource)
{
    installDirectProcessCommand (*this);
}

void SynthSpringModSource::prepare (double engineRate)
{
    display.setRate (engineRate);
    // At 88.2 kHz the stiffness scale is a quarter of its 44.1 kHz value, because the per-sample
    // pull scales with the squared time step.
    stiffnessScale = (float) (44100.0 / (engineRate * engineRate));
    dampingScale = (float) (100.0 / engineRate);
}

void SynthSpringModSource::resetState()
{
    display.restart();
    started = false;
}

void SynthSpringModSource::process()
{
    const float x = input.value;

    if (! started)
    {
        position = x;
        velocity = 0.0f;
        started = true;
    }

    // The offsets keep both terms above zero, so settings of 0 still pull and still damp.
    const float k = stiffness.value + 0.1f;
    const float c = damping.value * damping.value + 0.01f;
    velocity += k * k * k * stiffnessScale * (x - position) - c * dampingScale * velocity;
    position += velocity;

    const float base = source.getOutputMode().committedValue == DataModelSpringModSource::springPosition ? x : 0.5f;
    float y = base + source.getBlend().committedValue * (position - x);
    y = y >= 0.0f ? std::min (y, 1.0f) : 0.0f; // NaN gives 0

    auto& view = source.getDisplay();
    // The ticker advances only while the display has readers.
    if ((voiceContext == nullptr || voiceContext->isDisplayedVoice) && view.hasReaders() && display.tick())
    {
        const float frame[] { y, x };
        view.writeFrame (frame);
    }

    modulationOutputs[0] = source.getBipolar().committedValue ? y - 0.5f : y;
}
} // namespace tarvex
