#pragma once

#include "units/dsp/SlicedBlockFft.h"

#include <functional>
#include <memory>
#include <vector>

namespace tarvex
{
// An impulse response cut for zero-latency partitioned convolution, read-only once made, so any
// number of convolvers (one per voice) may share it:
// - taps 0 .. head-1 are applied directly in the time domain;
// - taps head .. 2 x tail - 1 in partitions of `head` taps, one block of `head` samples late;
// - the rest in tail stages of growing partitions: block B = tail, 8 x tail, 64 x tail, .. up to
//   maxTailBlock (or tail itself when larger), each from tap 2B to tap 16B (the last to the end),
//   so every stage but the last has 14 partitions. A stage's partitions reach the output two of
//   its blocks after their input, which leaves a whole block to spread each block's work over;
//   a long response thus costs about the same per sample as a short one.
// Partition spectra are real transforms of 2 x block floats (the partition, zero-padded), already
// divided by the transform size so that the inverse needs no scaling.
class PartitionedImpulseResponse
{
public:
    static constexpr int tailGrowth = 8;
    static constexpr int maxTailBlock = 32768;

    struct Stage
    {
        int blockSize = 0;     // B: input block and partition length
        int numPartitions = 0; // K
        std::unique_ptr<const SlicedBlockFft> fft;
        AlignedBuffer<float> spectra; // K x 2B

        const float* partition (int q) const noexcept { return spectra.data() + (size_t) q * (size_t) (2 * blockSize); }
    };

    // Null when the block sizes are unusable (each a power of two from 16 on, head <= tail) or the
    // length is negative, and when shouldStop, asked before each partition, answers true.
    // Allocates; never call on the audio thread.
    static std::shared_ptr<const PartitionedImpulseResponse> create (const float* response, int length, int headBlock, int tailBlock,
                                                                    const std::function<bool()>& shouldStop = [] { return false; });

    int getLength() const noexcept { return length; }

    int length = 0;
    int directLength = 0;         // taps applied directly: min(length, head)
    AlignedBuffer<float> direct;  // head taps, zero beyond the response
    Stage headStage;
    std::vector<Stage> tailStages; // those with partitions, shortest block first
};
} // namespace tarvex
