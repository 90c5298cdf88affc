#pragma once

#include "units/dsp/PartitionedImpulseResponse.h"

#include <memory>

namespace tarvex
{
// Zero-latency convolution with a shared PartitionedImpulseResponse, one sample per call: the
// first output already carries h[0] x[0]. Each convolver owns only its input history and work
// arrays, so convolvers for several voices can share one response. process and reset allocate
// nothing; the tail's transforms and spectrum products of each block are spread over the samples
// of the following block.
class PartitionedConvolver
{
public:
    // Makes and shares a response of its own; false (and silent output) when the response is
    // refused. Allocates.
    bool init (int headBlock, int tailBlock, const float* response, int length);

    // Uses a response shared with other convolvers; null leaves the convolver silent. Allocates.
    void init (std::shared_ptr<const PartitionedImpulseResponse> response);

    float process (float input) noexcept;

    // Back to silence, as if new; the response stays.
    void reset() noexcept;

    const PartitionedImpulseResponse* getResponse() const noexcept { return response.get(); }

private:
    // One uniformly partitioned stage. Input blocks are transformed into a ring of spectra; the
    // products with the partitions of block m sum to the output starting `delay` blocks later.
    struct Stage
    {
        void prepare (const PartitionedImpulseResponse::Stage& partitions, bool spreadOverBlock);
        void reset() noexcept;
        float process (float input) noexcept;

        void startBlock() noexcept;
        void advanceWork (int unitsDone) noexcept;
        void finishBlock() noexcept;

        const PartitionedImpulseResponse::Stage* partitions = nullptr;
        bool spread = false;
        int position = 0;    // in the current block
        int ringHead = 0;    // slot of the newest input spectrum
        int unitsDone = 0;   // products done of the block in work, then 1 for the inverse
        AlignedBuffer<float> inputBlock, spectraRing, accumulator, current, overlap, work;
    };

    std::shared_ptr<const PartitionedImpulseResponse> response;
    AlignedBuffer<float> history; // the last head inputs, twice over so a window is contiguous
    int historyPosition = 0;
    Stage headStage, tailStage;
};
} // namespace tarvex
