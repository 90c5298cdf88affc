#include "PartitionedConvolver.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
    // A product unit: a run of bins (long enough to stream well) across a group of partitions, at
    // most about this many complex products.
    constexpr int maxChunkFloats = 2048;
    constexpr int productsPerUnit = 8192;

    // acc (+)= a x b over floats begin .. end-1 of the packed real-spectrum layout: pair 0 holds
    // the two real bins.
    template <bool accumulate>
    void multiplySpectra (const float* a, const float* b, float* acc, int begin, int end) noexcept
    {
        if (begin == 0)
        {
            acc[0] = (accumulate ? acc[0] : 0.0f) + a[0] * b[0];
            acc[1] = (accumulate ? acc[1] : 0.0f) + a[1] * b[1];
            begin = 2;
        }

        for (int i = begin; i < end; i += 2)
        {
            const float re = a[i] * b[i] - a[i + 1] * b[i + 1];
            const float im = a[i] * b[i + 1] + a[i + 1] * b[i];
            acc[i] = (accumulate ? acc[i] : 0.0f) + re;
            acc[i + 1] = (accumulate ? acc[i + 1] : 0.0f) + im;
        }
    }
} // namespace

bool PartitionedConvolver::init (int headBlock, int tailBlock, const float* ir, int length)
{
    auto made = PartitionedImpulseResponse::create (ir, length, headBlock, tailBlock);
    const bool ok = made != nullptr;
    init (std::move (made));
    return ok;
}

void PartitionedConvolver::init (std::shared_ptr<const PartitionedImpulseResponse> newResponse)
{
    response = std::move (newResponse);
    tailStages.clear();

    if (response != nullptr)
    {
        const int head = response->headStage.blockSize;
        history.allocate ((size_t) (2 * head));
        headStage.prepare (response->headStage, false);

        tailStages.resize (response->tailStages.size());
        for (size_t i = 0; i < tailStages.size(); ++i)
            tailStages[i].prepare (response->tailStages[i], true);
    }

    reset();
}

void PartitionedConvolver::reset() noexcept
{
    if (response == nullptr)
        return;

    history.clear();
    historyPosition = 0;
    headStage.reset();
    for (auto& stage : tailStages)
        stage.reset();
}

float PartitionedConvolver::process (float input) noexcept
{
    if (response == nullptr)
        return 0.0f;

    const int head = response->headStage.blockSize;
    historyPosition = historyPosition == 0 ? head - 1 : historyPosition - 1;
    history.data()[historyPosition] = input;
    history.data()[historyPosition + head] = input;

    // Newest first: window[k] = x[n - k].
    const float* window = history.data() + historyPosition;
    const float* taps = response->direct.data();
    float out = 0.0f;
    for (int k = 0; k < response->directLength; ++k)
        out += taps[k] * window[k];

    if (headStage.partitions->numPartitions > 0)
        out += headStage.process (input);
    for (auto& stage : tailStages)
        out += stage.process (input);

    return out;
}

//==============================================================================
void PartitionedConvolver::Stage::prepare (const PartitionedImpulseResponse::Stage& p, bool spreadOverBlock)
{
    partitions = &p;
    spread = spreadOverBlock;
    const int blockSize = p.blockSize, n = 2 * blockSize;
    const auto& fft = *p.fft;
    const int k = std::max (1, p.numPartitions);

    // Nothing here is read before it is written since the reset (the silent flags and `filled`
    // stand for cleared contents); the arrays are cleared all the same, so that their pages are in
    // memory before the audio thread writes them rather than faulted in while it plays.
    inputs.allocate ((size_t) n);
    outputs.allocate ((size_t) n);
    overlap.allocate ((size_t) blockSize);
    spectraRing.allocate ((size_t) n * (size_t) k);
    accumulator.allocate ((size_t) n);
    scratch.allocate ((size_t) fft.getScratchSize());
    incoming = inputs.data();
    worked = inputs.data() + blockSize;
    next = outputs.data();
    current = outputs.data() + blockSize;

    chunkFloats = std::min (n, maxChunkFloats);
    partitionsPerUnit = std::max (1, productsPerUnit / (chunkFloats / 2));
    groupsPerChunk = (k + partitionsPerUnit - 1) / partitionsPerUnit;
    numForward = fft.getNumForwardSlices();
    numProducts = n / chunkFloats * groupsPerChunk;
    numUnits = numForward + numProducts + fft.getNumInverseSlices();

    // Each unit falls due once the samples of the block have paid for the units before it.
    std::vector<double> costs;
    for (int u = 0; u < numForward; ++u)
        costs.push_back (fft.getForwardSliceCost (u));
    for (int u = 0; u < numProducts; ++u)
        costs.push_back (0.5 * chunkFloats * std::min (partitionsPerUnit, k - u % groupsPerChunk * partitionsPerUnit));
    for (int u = 0; u < fft.getNumInverseSlices(); ++u)
        costs.push_back (fft.getInverseSliceCost (u));

    double total = 0.0;
    for (const double c : costs)
        total += c;

    dueAt.assign ((size_t) numUnits + 1, blockSize + 1);
    double before = 0.0;
    for (int u = 0; u < numUnits; ++u)
    {
        dueAt[(size_t) u] = std::min (blockSize, (int) std::floor (before / total * blockSize) + 1);
        before += costs[(size_t) u];
    }
}

void PartitionedConvolver::Stage::reset() noexcept
{
    position = 0;
    ringHead = 0;
    filled = 0;
    unitsDone = numUnits;
    inWork = false;
    outputSilent = overlapSilent = true;
}

float PartitionedConvolver::Stage::process (float input) noexcept
{
    const float out = outputSilent ? 0.0f : current[position];
    incoming[position] = input;
    ++position;

    if (spread)
        while (dueAt[(size_t) unitsDone] <= position)
            runUnit (unitsDone++);

    if (position == partitions->blockSize)
    {
        position = 0;
        endBlock();
    }

    return out;
}

void PartitionedConvolver::Stage::endBlock() noexcept
{
    if (spread)
    {
        // The block in work is complete (its last units fell due at this sample) and lands now,
        // two blocks after its input; the block just in starts.
        if (inWork)
            publishBlock();
        startBlock();
        return;
    }

    startBlock();
    while (unitsDone < numUnits)
        runUnit (unitsDone++);
    publishBlock();
}

void PartitionedConvolver::Stage::startBlock() noexcept
{
    std::swap (incoming, worked);
    const int k = std::max (1, partitions->numPartitions);
    ringHead = ringHead + 1 == k ? 0 : ringHead + 1;
    filled = std::min (filled + 1, k);
    unitsDone = 0;
    inWork = true;
}

void PartitionedConvolver::Stage::publishBlock() noexcept
{
    std::swap (current, next);
    outputSilent = overlapSilent = false;
    inWork = false;
}

float* PartitionedConvolver::Stage::spectrumSlot (int blocksBack) noexcept
{
    const int k = std::max (1, partitions->numPartitions);
    const int slot = ringHead - blocksBack < 0 ? ringHead - blocksBack + k : ringHead - blocksBack;
    return spectraRing.data() + (size_t) slot * (size_t) (2 * partitions->blockSize);
}

void PartitionedConvolver::Stage::runUnit (int unit) noexcept
{
    const auto& fft = *partitions->fft;

    if (unit < numForward)
        fft.forward (unit, worked, spectrumSlot (0), scratch.data());
    else if (unit < numForward + numProducts)
        multiplyChunk ((unit - numForward) / groupsPerChunk, (unit - numForward) % groupsPerChunk);
    else
        fft.inverse (unit - numForward - numProducts, accumulator.data(), next, overlap.data(), overlapSilent, scratch.data());
}

// Partition q meets the input block q blocks older than the one in work; blocks from before the
// reset are silent and skipped. The first group starts the sum.
void PartitionedConvolver::Stage::multiplyChunk (int chunk, int group) noexcept
{
    const int begin = chunk * chunkFloats, end = begin + chunkFloats;
    const int first = group * partitionsPerUnit, last = std::min (filled, first + partitionsPerUnit);
    float* const acc = accumulator.data();

    for (int q = first; q < last; ++q)
    {
        if (q == 0)
            multiplySpectra<false> (partitions->partition (q), spectrumSlot (q), acc, begin, end);
        else
            multiplySpectra<true> (partitions->partition (q), spectrumSlot (q), acc, begin, end);
    }
}
} // namespace tarvex
