#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <ostream>

namespace tarvex::test
{
// What a block of a constant input came out as, relative to the level the engine plays it at:
// every channel at that level, ramped from it to 0 or from 0 to it (sample i of n at 1 - i/n or
// i/n), all zero, or anything else.
enum class BlockShape
{
    level,
    fadingOut,
    fadingIn,
    silent,
    other
};

inline std::ostream& operator<< (std::ostream& os, BlockShape shape)
{
    constexpr const char* names[] { "level", "fading out", "fading in", "silent", "other" };
    return os << names[(int) shape];
}

inline BlockShape shapeOf (const juce::AudioBuffer<float>& buffer, float level, float tolerance = 1.0e-6f)
{
    const int n = buffer.getNumSamples();

    auto matches = [&] (auto gainAt)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                if (std::abs (buffer.getSample (c, i) - level * gainAt (i)) > tolerance)
                    return false;
        return true;
    };

    if (matches ([] (int) { return 0.0f; }))
        return BlockShape::silent;
    if (matches ([] (int) { return 1.0f; }))
        return BlockShape::level;
    if (matches ([n] (int i) { return 1.0f - (float) i / (float) n; }))
        return BlockShape::fadingOut;
    if (matches ([n] (int i) { return (float) i / (float) n; }))
        return BlockShape::fadingIn;
    return BlockShape::other;
}
} // namespace tarvex::test
