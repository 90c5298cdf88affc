#pragma once

namespace tarvex
{
// A one-pole DC blocker on a stereo pair: each state follows its channel through a one-pole
// low-pass of pole k (the engine context's 10 Hz pole), and what the state leaves is the output.
struct StereoDcBlocker
{
    void process (float& left, float& right, float k) noexcept
    {
        stateLeft = (stateLeft - left) * k + left;
        stateRight = (stateRight - right) * k + right;
        left -= stateLeft;
        right -= stateRight;
    }

    void reset() noexcept { stateLeft = stateRight = 0.0f; }

    float stateLeft = 0.0f, stateRight = 0.0f;
};
} // namespace tarvex
