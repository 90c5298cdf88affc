/*
 * Runs one sample of each fixed bus, each bus installing its own direct process command when
 * built. Port 1 is index 0 and port 2 index 1 of the port arrays. The mix bus and the input bus
 * copy input port 1 to output port 1, and only the mix bus then zeroes that input. The gain bus
 * scales it by its modulated gain. The output bus passes the dry port on in process, and mixOutput
 * later mixes the wet and dry signals.
 */
#include "SynthAudioBus.h"

#include "EngineContext.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
namespace
{
    void passPort1 (SynthUnitBase& unit) noexcept
    {
        unit.outputLeft[0] = unit.inputLeft[0];
        unit.outputRight[0] = unit.inputRight[0];
    }

    void clearInput (SynthUnitBase& unit, size_t port) noexcept
    {
        unit.inputLeft[port] = 0.0f;
        unit.inputRight[port] = 0.0f;
    }
} // namespace

SynthAudioBus::SynthAudioBus() { installDirectProcessCommand (*this); }

void SynthAudioBus::process()
{
    passPort1 (*this);
    // Zeroed after the copy, so the routes of the next sample add into an empty accumulator
    // instead of onto this sample's signal.
    clearInput (*this, 0);
}

SynthAudioInputBus::SynthAudioInputBus() { installDirectProcessCommand (*this); }

void SynthAudioInputBus::process()
{
    passPort1 (*this);
}

//==============================================================================
SynthAudioGainBus::SynthAudioGainBus() { installDirectProcessCommand (*this); }

void SynthAudioGainBus::process()
{
    const float g = gainTarget.value;
    // Kept for the engine processor, which reads it for the auto fade and to end silent voices.
    lastGain = g;
    outputLeft[0] = g * inputLeft[0];
    outputRight[0] = g * inputRight[0];
    clearInput (*this, 0);
}

void SynthAudioGainBus::resetState()
{
    lastGain = 0.0f;
}

//==============================================================================
SynthAudioOutputBus::SynthAudioOutputBus()
{
    addSmoother (wetGain);
    addSmoother (dryGain);
    addSmoother (outputGain);
    installDirectProcessCommand (*this);
}

void SynthAudioOutputBus::update()
{
    // Without a context the targets keep what they last held: 1, 0 and 1 at first.
    if (context == nullptr)
        return;

    wetTarget = context->hostValues.wetGain;
    dryTarget = context->hostValues.dryGain;
    outputTarget = context->hostValues.outputGain;
}

void SynthAudioOutputBus::process()
{
    outputLeft[1] = inputLeft[1];
    outputRight[1] = inputRight[1];
    clearInput (*this, 1);
}

SynthAudioOutputBus::StereoSample SynthAudioOutputBus::mixOutput (float loudestVoiceGain) noexcept
{
    const float wet = wetGain.step();
    const float dry = dryGain.step();
    const float out = outputGain.step();

    // The dry signal is read back from output port 2, where process copied it.
    const float dryLeft = outputLeft[1], dryRight = outputRight[1];
    float left = wet * inputLeft[0] + dry * dryLeft;
    float right = wet * inputRight[0] + dry * dryRight;
    clearInput (*this, 0);

    if (context != nullptr && context->autoFade)
    {
        // Fades from the dry signal toward the full mix by the voice gain: dry 0.2, mix 1.0 and
        // gain 0.5 give 0.2 + 0.8 x 0.5 = 0.6, before the output gain.
        left = dryLeft + (left - dryLeft) * loudestVoiceGain;
        right = dryRight + (right - dryRight) * loudestVoiceGain;
    }

    return { left * out, right * out };
}
} // namespace tarvex
