#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
// The fades around graph changes, applied to the host block after the engine ran. While a mute is
// asked for, the output fades out over one block and then stays silent; once the mute ends it
// stays silent until at least the latency has passed in whole blocks (so that the new graph's
// delayed output has arrived) and fades in over one block. Offline blocks pass untouched, and the
// first real-time block after offline processing starts from silence.
//
// Audio thread only; never allocates.
class OutputFader
{
public:
    // A fade-out lasts exactly the block that starts it, so it is no state of its own here.
    enum State : int
    {
        playing = 0,
        waitingForLatency = 1,
        silent = 3
    };

    // latency in host-rate samples.
    void process (juce::AudioBuffer<float>& buffer, bool mute, bool nonRealtime, double latency) noexcept;

    State getState() const noexcept { return state; }
    bool isSilent() const noexcept { return state == silent; }

private:
    void waitOrFadeIn (juce::AudioBuffer<float>& buffer, double latency) noexcept;

    State state = silent;
    int silenceCounter = 0; // host samples of silence since the mute ended
    bool previousNonRealtime = false;
};
} // namespace tarvex
