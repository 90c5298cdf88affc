/*
 * Builds a response that convolvers can share: the first head taps are copied for direct use, taps
 * from head up to 2 x tail form a head stage of head-sized partitions, and the rest go to tail
 * stages whose block grows by tailGrowth each time. makeStage zero-pads and transforms each
 * partition with every forward slice of a sliced transform, asking shouldStop before each one. Any
 * failure drops the whole result and returns null.
 */
#include "PartitionedImpulseResponse.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarvex
{
namespace
{
    bool usableBlock (int size) noexcept { return size >= 16 && juce::isPowerOfTwo (size); }

    // Taps first .. end-1 in partitions of B, each padded to 2B and transformed.
    bool makeStage (PartitionedImpulseResponse::Stage& stage, const float* response, int first, int end, int blockSize,
                    const std::function<bool()>& shouldStop)
    {
        stage.blockSize = blockSize;
        // Ceiling division; for example taps 64 .. 511 with B = 64 give (448 + 63) / 64 = 7
        // partitions, and an empty range gives none.
        stage.numPartitions = end > first ? (end - first + blockSize - 1) / blockSize : 0;
        stage.fft = SlicedBlockFft::create (blockSize);
        if (stage.fft == nullptr)
            return false;

        const int n = 2 * blockSize;
        stage.spectra.allocateUninitialised ((size_t) stage.numPartitions * (size_t) n); // every partition is written
        std::vector<float> partition ((size_t) blockSize), scratch ((size_t) stage.fft->getScratchSize());
        const float scale = 1.0f / (float) n;

        for (int q = 0; q < stage.numPartitions; ++q)
        {
            if (shouldStop())
                return false;

            // Refilled with zeros each time because the last partition may hold fewer than B taps.
            std::fill (partition.begin(), partition.end(), 0.0f);
            const int start = first + q * blockSize;
            const int count = std::min (blockSize, end - start);
            for (int i = 0; i < count; ++i)
                partition[(size_t) i] = response[start + i] * scale;

            auto* spectrum = stage.spectra.data() + (size_t) q * (size_t) n;
            for (int slice = 0; slice < stage.fft->getNumForwardSlices(); ++slice)
                stage.fft->forward (slice, partition.data(), spectrum, scratch.data());
        }

        return true;
    }
} // namespace

std::shared_ptr<const PartitionedImpulseResponse> PartitionedImpulseResponse::create (const float* response, int length,
                                                                                    int headBlock, int tailBlock,
                                                                                    const std::function<bool()>& shouldStop)
{
    // A length of zero may come with a null response, giving an empty response that only carries
    // the direct buffer.
    if (length < 0 || (length > 0 && response == nullptr) || ! usableBlock (headBlock) || ! usableBlock (tailBlock) || headBlock > tailBlock)
        return nullptr;

    auto result = std::make_shared<PartitionedImpulseResponse>();
    result->length = length;
    result->directLength = std::min (length, headBlock);
    result->direct.allocate ((size_t) headBlock);
    std::copy (response, response + result->directLength, result->direct.data());

    // Widened to 64 bits so that doubling a large tail block cannot overflow; for length 1000,
    // head 64, tail 256 this gives 512.
    const int headEnd = (int) std::min<int64_t> (length, 2 * (int64_t) tailBlock);
    if (! makeStage (result->headStage, response, headBlock, headEnd, headBlock, shouldStop))
        return nullptr;

    const int largest = std::max (tailBlock, maxTailBlock);
    // A stage is made only while taps remain past 2B: in the same example block 256 covers taps
    // 512 .. 999, and then 2048 is not below 1000 - 2048, so the loop ends.
    for (int block = tailBlock; block < length - block; block *= tailGrowth)
    {
        // Last once another growth would pass the largest block; with tail 512 the blocks are 512,
        // 4096 and 32768, and the last one runs to the end of the response.
        const bool last = block > largest / tailGrowth;
        const int end = last ? length : std::min (length, 2 * tailGrowth * block);
        if (! makeStage (result->tailStages.emplace_back(), response, 2 * block, end, block, shouldStop))
            return nullptr;
        if (last)
            break;
    }

    return result;
}
} // namespace tarvex
