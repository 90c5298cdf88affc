/*
 * Feeds the pitch detector from (left + right) samples: prepare sizes the window and clears state,
 * then push, once per sample, runs a detection every hop before storing the mono sample and its
 * square.
 */
#include "PitchAnalysisInput.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace tarvex
{
int PitchAnalysisInput::windowSizeFor (double rate) noexcept
{
    // At 48 kHz this is just under 1024, so W becomes 1024 and the hop 256.
    return std::max (8, juce::nextPowerOfTwo (static_cast<int> (rate * 0.021333333333333333)));
}

void PitchAnalysisInput::prepare (double rate)
{
    sampleRate = rate;
    windowSize = windowSizeFor (rate);
    hopSize = windowSize / 4;
    detector.prepare (windowSize);

    // The rings only grow, so a lower rate keeps the larger buffers.
    if (signal.size() < static_cast<size_t> (windowSize))
    {
        signal.resize (static_cast<size_t> (windowSize));
        squares.resize (static_cast<size_t> (windowSize));
    }

    reset();
}

void PitchAnalysisInput::reset() noexcept
{
    std::fill (signal.begin(), signal.end(), 0.0f);
    std::fill (squares.begin(), squares.end(), 0.0f);
    writeIndex = 0;
    hopCounter = 0;
    frequency = 0.0f;
    clarity = 0.0f;
}

bool PitchAnalysisInput::push (float leftPlusRight, float absoluteThreshold, float minimumHz, float maximumHz) noexcept
{
    if (windowSize == 0)
        return false;

    // Due on the first push after a reset, then every hopSize pushes.
    const bool due = hopCounter == 0;

    if (due)
    {
        float period = 0.0f, found = 0.0f;
        const bool success = detector.detect (squares.data(), signal.data(), writeIndex, absoluteThreshold,
                                              relativeThreshold, period, found);
        clarity = found;

        // Clarity is updated even when detection fails; a frequency outside the range leaves the
        // last one standing.
        if (success && period > 0.0f)
        {
            const auto f = static_cast<float> (sampleRate / period);
            if (f >= minimumHz && f <= maximumHz)
                frequency = f;
        }
    }

    hopCounter = (hopCounter + 1) % hopSize;

    const float mono = leftPlusRight * 0.5f;
    signal[(size_t) writeIndex] = mono;
    squares[(size_t) writeIndex] = mono * mono;
    // The mask works because W is always a power of two.
    writeIndex = (writeIndex + 1) & (windowSize - 1);
    return due;
}
} // namespace tarvex
