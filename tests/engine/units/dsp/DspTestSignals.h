/*
 * Reproducible test signals for DSP tests: noise gives the same uniform floats in -1..1 for the
 * same count and seed.
 */
#pragma once

#include <random>
#include <vector>

namespace tarvex::test
{
// Reproducible white noise in -1 .. 1.
inline std::vector<float> noise (size_t count, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> signal (count);
    for (auto& x : signal)
        x = distribution (generator);
    return signal;
}
} // namespace tarvex::test
