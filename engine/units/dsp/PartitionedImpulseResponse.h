#pragma once

#include "units/dsp/FftSetup.h"

#include <memory>

namespace tarvex
{
// An impulse response cut for zero-latency partitioned convolution, read-only once made, so any
// number of convolvers (one per voice) may share it:
// - taps 0 .. head-1 are applied directly in the time domain;
// - taps head .. 2 x tail - 1 in partitions of `head` taps, one block of `head` samples late;
// - taps from 2 x tail on in partitions of `tail` taps; they reach the output two tail blocks after
//   their input, which leaves a whole block to spread each block's work over.
// Partition spectra are real transforms of 2 x block floats (the partition, zero-padded), already
// divided by the transform size so that the inverse needs no scaling.
class PartitionedImpulseResponse
{
public:
    struct Stage
    {
        int blockSize = 0;     // B: input block and partition length
        int numPartitions = 0; // K
        FftSetupPtr fft;       // real, 2B
        AlignedBuffer<float> spectra; // K x 2B

        const float* partition (int q) const noexcept { return spectra.data() + (size_t) q * (size_t) (2 * blockSize); }
    };

    // Null when the block sizes are unusable (each a power of two from 16 on, head <= tail) or the
    // length is negative. Allocates; never call on the audio thread.
    static std::shared_ptr<const PartitionedImpulseResponse> create (const float* response, int length, int headBlock, int tailBlock);

    int getLength() const noexcept { return length; }

    int length = 0;
    int directLength = 0;         // taps applied directly: min(length, head)
    AlignedBuffer<float> direct;  // head taps, zero beyond the response
    Stage headStage, tailStage;
};
} // namespace tarvex
