#pragma once

#include "units/dsp/AlignedBuffer.h"

#include <array>
#include <memory>

namespace tarvex
{
enum class FftKind
{
    real = 0,
    complex = 1
};

enum class FftDirection
{
    forward = 0,
    inverse = 1
};

// The plan of one transform size and kind: mixed-radix (4, 2, 3, 5) passes over four interleaved
// sub-sequences at once, one per vector lane, followed by a radix-4 step across the lanes. A real
// transform of N values runs as a complex transform of N/2 values plus a split step.
//
// Layouts exchanged with callers (arrays of float):
// - complex, both directions: N interleaved (re, im) pairs;
// - real, time domain: N values;
// - real, frequency domain: N/2 pairs; pair 0 holds (X[0], X[N/2]), both real, and pairs
//   1 .. N/2-1 hold (re X[k], im X[k]). The upper bins are the conjugates and are not stored.
// Neither direction scales: inverse after forward gives N times the input.
//
// A setup is immutable once made, except for its fallback work area (see performFft).
struct FftSetup
{
    int size = 0;                    // N: real values, or complex values
    int vectorCount = 0;             // four-lane complex vectors: (complex ? N : N/2) / 4
    std::array<int, 15> factors {};  // [0] lane transform length, [1] pass count, [2..] radices
    FftKind kind = FftKind::real;

    AlignedBuffer<float> coefficients;          // all twiddles, in one block
    const float* combinationTwiddles = nullptr; // lane step: 6 floats per lane-transform bin
    const float* passTwiddles = nullptr;        // the passes', in pass order
    const float* splitTwiddles = nullptr;       // real split step: cos, then -sin, of bins 0 .. N/4

    // Used when performFft is given no work array. Calls that share this setup and pass no work
    // array must therefore not overlap; every owner in the engine makes its own setup.
    mutable AlignedBuffer<float> fallbackWork;

    // Floats of scratch a transform needs: N for a real transform, 2N for a complex one.
    int getWorkSize() const noexcept { return kind == FftKind::complex ? 2 * size : size; }
};

using FftSetupPtr = std::unique_ptr<FftSetup>;

// Returns null unless N/4 has no prime factor other than 2, 3 and 5 and N is a multiple of 16
// (complex) or 32 (real). Allocates: call where the owner is prepared, never per sample.
FftSetupPtr createFftSetup (int size, FftKind kind);

// Transforms in the ordered layout above. input and output may be the same array; work holds
// getWorkSize() floats, or is null to use the setup's own area. Allocates nothing and keeps no
// state between calls, so threads may share a setup when each passes its own arrays.
void performFft (const FftSetup& setup, const float* input, float* output, float* work, FftDirection direction) noexcept;
} // namespace tarvex
