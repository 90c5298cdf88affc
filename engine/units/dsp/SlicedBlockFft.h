#pragma once

#include "units/dsp/FftSetup.h"

#include <memory>
#include <vector>

namespace tarvex
{
// The two transforms of one block-convolution stage of block size B, cut into slices so that a
// caller can spread a large transform over many calls:
// - forward: B real samples, zero-padded to N = 2B, into the packed real spectrum of FftSetup
//   (pair 0 holds bins 0 and N/2, then bins 1 .. N/2-1);
// - inverse: such a spectrum back to N samples y, overlap-added as they come out:
//   out[t] = overlap[t] + y[t] and then overlap[t] = y[B + t], for t < B. Unscaled, as FftSetup.
// Small sizes are one slice each (a plain real transform). From fourStepBlock on, the N/2-point
// complex transform inside the real one is split into P x Q (P, Q powers of two) and done as
// transforms of P and of Q points on groups of eight rows or columns, one group per slice, so no
// slice costs more than a few small transforms.
// Read-only once made: callers pass their own arrays, so any number of them may share one.
class SlicedBlockFft
{
public:
    static constexpr int fourStepBlock = 4096;

    // Null unless B is a power of two from 16 on. Allocates.
    static std::unique_ptr<const SlicedBlockFft> create (int blockSize);

    int getBlockSize() const noexcept { return blockSize; }
    int getNumForwardSlices() const noexcept { return numForwardSlices; }
    int getNumInverseSlices() const noexcept { return numInverseSlices; }

    // Floats of scratch the caller passes to every slice; nothing in it lasts from one slice to
    // the next.
    int getScratchSize() const noexcept { return scratchSize; }

    // A slice's rough cost, in about the time of one complex multiply-add, for spreading work.
    double getForwardSliceCost (int slice) const noexcept;
    double getInverseSliceCost (int slice) const noexcept;

    // Slice `slice` of the forward transform of input (B floats) into spectrum (N floats), which
    // holds the intermediate values between slices. Slices run in order, 0 first.
    void forward (int slice, const float* input, float* spectrum, float* scratch) const noexcept;

    // Slice `slice` of the inverse of spectrum (N floats, used as the work area and left
    // undefined) into out and overlap (B floats each); a silent overlap is read as zeros.
    void inverse (int slice, float* spectrum, float* out, float* overlap, bool overlapSilent, float* scratch) const noexcept;

private:
    SlicedBlockFft() = default;

    void forwardRows (int group, const float* input, float* spectrum, float* scratch) const noexcept;
    void transformColumns (int group, float* spectrum, float* scratch, FftDirection direction) const noexcept;
    void split (int chunk, float* spectrum) const noexcept;
    void merge (int chunk, float* spectrum) const noexcept;
    void inverseRows (int group, const float* spectrum, float* out, float* overlap, bool overlapSilent, float* scratch) const noexcept;
    void overlapAdd (const float* y, float* out, float* overlap, bool overlapSilent) const noexcept;

    int blockSize = 0;
    int numForwardSlices = 0, numInverseSlices = 0, scratchSize = 0;

    FftSetupPtr whole; // below fourStepBlock: the real transform of N

    // Four steps: the M = B complex points z[n] = (x[2n], x[2n + 1]) form Q rows of P points,
    // z[Q p + q] in row q. Between the steps, row q lies contiguous in the spectrum array.
    int rowLength = 0, numRows = 0; // P, Q
    int rowGroups = 0, columnGroups = 0, splitChunks = 0, pairsPerChunk = 0;
    FftSetupPtr rowFft, columnFft;    // complex P, complex Q
    std::vector<float> twiddles;      // exp(-2 pi i j / M), j < M, as (re, im)
    std::vector<float> splitTwiddles; // exp(-2 pi i k / N), k <= M/2, as (re, im)
};
} // namespace tarvex
