#pragma once

#include <atomic>
#include <memory>

namespace tarvex
{
// Band-limited impulses at 256 sub-sample positions, 32 taps each: row r is a Kaiser-windowed sinc
// (cutoff 0.97 of Nyquist, beta 9.6377, half-width 16) delayed by 1 - r/256 samples, its centre
// tap at 15 for row 0. A click whose position has the fractional part f adds row floor(256 f).
//
// One table serves every Crackle unit: hold it through a juce::SharedResourcePointer, which
// builds it for the first holder and frees it with the last (both on the builder or message
// thread). Readers on the audio thread only read it.
class CrackleImpulseTable
{
public:
    static constexpr int numRows = 256;
    static constexpr int numTaps = 32;

    CrackleImpulseTable();
    ~CrackleImpulseTable();

    CrackleImpulseTable (const CrackleImpulseTable&) = delete;
    CrackleImpulseTable& operator= (const CrackleImpulseTable&) = delete;

    // The 32 taps of a row; the row is clamped to 0..255.
    const float* getRow (int row) const noexcept;

    // The zeroth-order modified Bessel function by its power series, summed up to and including
    // the first term not above 1e-7 of the sum.
    static double besselI0 (double x) noexcept;

    // How many tables were ever built, and how many exist now.
    static int getNumBuilt() noexcept { return numBuilt.load(); }
    static int getNumAlive() noexcept { return numAlive.load(); }

private:
    std::unique_ptr<float[]> taps;

    static std::atomic<int> numBuilt, numAlive;
};
} // namespace tarvex
