/*
 * Fades the host block in and out around mutes as a three-state machine. A playing block that is
 * asked to mute ramps down and goes silent. While the mute lasts, blocks are cleared. Once it
 * ends, blocks stay cleared in waitingForLatency until the latency has passed, and then one block
 * ramps up. Offline blocks skip the machine entirely.
 */
#include "OutputFader.h"

namespace tarvex
{
namespace
{
    // Sample i of n is scaled by 1 - i/n (fade out) or i/n (fade in).
    void ramp (juce::AudioBuffer<float>& buffer, float startGain, float endGain) noexcept
    {
        // A cleared buffer is already silent, so the ramp would change nothing.
        if (! buffer.hasBeenCleared())
            buffer.applyGainRamp (0, buffer.getNumSamples(), startGain, endGain);
    }
} // namespace

void OutputFader::process (juce::AudioBuffer<float>& buffer, bool mute, bool nonRealtime, double latency) noexcept
{
    // Offline blocks stay untouched and leave the state as playing. The flag makes the next
    // real-time block start from silence.
    if (nonRealtime)
    {
        state = playing;
        previousNonRealtime = true;
        return;
    }

    if (previousNonRealtime)
        state = silent;

    previousNonRealtime = false;

    switch (state)
    {
        case playing:
            if (mute)
            {
                ramp (buffer, 1.0f, 0.0f);
                state = silent;
            }
            break;

        case silent:
            if (mute)
            {
                buffer.clear();
            }
            else
            {
                state = waitingForLatency;
                silenceCounter = 0;
                // The block that ends the mute is itself counted and cleared, or fades in at once
                // when the latency is 0.
                waitOrFadeIn (buffer, latency);
            }
            break;

        case waitingForLatency:
            if (mute)
            {
                state = silent;
                buffer.clear();
            }
            else
            {
                waitOrFadeIn (buffer, latency);
            }
            break;
    }
}

void OutputFader::waitOrFadeIn (juce::AudioBuffer<float>& buffer, double latency) noexcept
{
    // Only whole blocks are counted. With a latency of 300 and blocks of 256, the counter reads 0,
    // then 256, and both blocks are cleared. At 512 the third block fades in.
    if ((double) silenceCounter >= latency)
    {
        ramp (buffer, 0.0f, 1.0f);
        state = playing;
        return;
    }

    silenceCounter += buffer.getNumSamples();
    buffer.clear();
}
} // namespace tarvex
