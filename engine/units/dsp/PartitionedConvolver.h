#pragma once

#include "units/dsp/PartitionedImpulseResponse.h"

#include <memory>
#include <vector>

namespace tarvex
{
// Zero-latency convolution with a shared PartitionedImpulseResponse, one sample per call: the
// first output already carries h[0] x[0]. Each convolver owns only its input history and work
// arrays, so convolvers for several voices can share one response. process and reset allocate
// nothing and cost a bounded time per sample: each tail stage spreads the transforms and spectrum
// products of a block over the samples of the following block, in steps that depend only on the
// count of samples, so any block of calls carries an even share of the work.
class PartitionedConvolver
{
public:
    // Makes and shares a response of its own; false (and silent output) when the response is
    // refused. Allocates.
    bool init (int headBlock, int tailBlock, const float* response, int length);

    // Uses a response shared with other convolvers; null leaves the convolver silent. Allocates.
    void init (std::shared_ptr<const PartitionedImpulseResponse> response);

    float process (float input) noexcept;

    // Back to silence, as if new; the response stays. Clears nothing large: the stages mark their
    // histories as empty instead.
    void reset() noexcept;

    const PartitionedImpulseResponse* getResponse() const noexcept { return response.get(); }

private:
    // One uniformly partitioned stage. Input blocks are transformed into a ring of spectra; the
    // products with the partitions of block m sum to the output starting one block (head) or two
    // blocks (spread) later. A block's work is a list of units (forward slices, product chunks,
    // inverse slices); a spread stage runs unit u once `dueAt[u]` samples of the next block have
    // come in.
    struct Stage
    {
        void prepare (const PartitionedImpulseResponse::Stage& partitions, bool spreadOverBlock);
        void reset() noexcept;
        float process (float input) noexcept;

        void endBlock() noexcept;
        void startBlock() noexcept;
        void publishBlock() noexcept;
        void runUnit (int unit) noexcept;
        void multiplyChunk (int chunk, int group) noexcept;
        float* spectrumSlot (int blocksBack) noexcept;

        const PartitionedImpulseResponse::Stage* partitions = nullptr;
        bool spread = false;
        int numForward = 0, numProducts = 0, numUnits = 0;
        int chunkFloats = 0, partitionsPerUnit = 0, groupsPerChunk = 0; // of the product units
        std::vector<int> dueAt; // numUnits entries, then one never due

        int position = 0;     // in the block coming in
        int ringHead = 0;     // slot of the newest input spectrum
        int filled = 0;       // input spectra since the reset, at most K
        int unitsDone = 0;    // of the block in work; numUnits when none is
        bool inWork = false;
        bool outputSilent = true, overlapSilent = true; // nothing written since the reset

        AlignedBuffer<float> inputs, outputs, overlap, spectraRing, accumulator, scratch;
        float* incoming = nullptr; // input block being filled
        float* worked = nullptr;   // input block in work
        float* current = nullptr;  // output block being read
        float* next = nullptr;     // output block being written
    };

    std::shared_ptr<const PartitionedImpulseResponse> response;
    AlignedBuffer<float> history; // the last head inputs, twice over so a window is contiguous
    int historyPosition = 0;
    Stage headStage;
    std::vector<Stage> tailStages;
};
} // namespace tarvex
