#include "PartitionedConvolver.h"

#include <algorithm>

namespace tarvex
{
namespace
{
    // acc += a x b on the packed real-spectrum layout: pair 0 holds the two real bins.
    void multiplyAccumulate (const float* a, const float* b, float* acc, int numFloats) noexcept
    {
        acc[0] += a[0] * b[0];
        acc[1] += a[1] * b[1];
        for (int i = 2; i < numFloats; i += 2)
        {
            acc[i] += a[i] * b[i] - a[i + 1] * b[i + 1];
            acc[i + 1] += a[i] * b[i + 1] + a[i + 1] * b[i];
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

    if (response != nullptr)
    {
        const int head = response->headStage.blockSize;
        history.allocate ((size_t) (2 * head));
        headStage.prepare (response->headStage, false);
        tailStage.prepare (response->tailStage, true);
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
    tailStage.reset();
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
    if (tailStage.partitions->numPartitions > 0)
        out += tailStage.process (input);

    return out;
}

//==============================================================================
void PartitionedConvolver::Stage::prepare (const PartitionedImpulseResponse::Stage& p, bool spreadOverBlock)
{
    partitions = &p;
    spread = spreadOverBlock;
    const auto n = (size_t) (2 * p.blockSize);
    inputBlock.allocate (n);
    spectraRing.allocate (n * (size_t) std::max (1, p.numPartitions));
    accumulator.allocate (n);
    current.allocate ((size_t) p.blockSize);
    overlap.allocate ((size_t) p.blockSize);
    work.allocate ((size_t) std::max (1, p.fft != nullptr ? p.fft->getWorkSize() : 1));
}

void PartitionedConvolver::Stage::reset() noexcept
{
    inputBlock.clear();
    spectraRing.clear();
    accumulator.clear();
    current.clear();
    overlap.clear();
    position = 0;
    ringHead = 0;
    unitsDone = partitions != nullptr ? partitions->numPartitions + 2 : 0; // nothing in work
}

float PartitionedConvolver::Stage::process (float input) noexcept
{
    const float out = current.data()[position];
    inputBlock.data()[position] = input;
    ++position;

    const int blockSize = partitions->blockSize;
    const int units = partitions->numPartitions + 1;

    if (position == blockSize)
    {
        position = 0;

        if (spread)
            finishBlock(); // the block before this one lands now, two blocks after its input

        startBlock();

        if (! spread)
            finishBlock();
    }
    else if (spread)
    {
        // A share of the block in work at each sample, so no single sample carries it all.
        advanceWork (std::min (units, (position * units + blockSize - 1) / blockSize));
    }

    return out;
}

void PartitionedConvolver::Stage::startBlock() noexcept
{
    const int n = 2 * partitions->blockSize;
    const int k = partitions->numPartitions;
    ringHead = ringHead + 1 == k ? 0 : ringHead + 1;

    float* const padded = inputBlock.data();
    std::fill (padded + partitions->blockSize, padded + n, 0.0f);
    performFft (*partitions->fft, padded, spectraRing.data() + (size_t) ringHead * (size_t) n, work.data(), FftDirection::forward);

    accumulator.clear();
    unitsDone = 0;
}

void PartitionedConvolver::Stage::advanceWork (int target) noexcept
{
    const int n = 2 * partitions->blockSize;
    const int k = partitions->numPartitions;

    for (; unitsDone < target; ++unitsDone)
    {
        if (unitsDone < k)
        {
            // Partition q meets the input block q blocks older than the newest.
            const int q = unitsDone;
            const int slot = ringHead - q < 0 ? ringHead - q + k : ringHead - q;
            multiplyAccumulate (partitions->partition (q), spectraRing.data() + (size_t) slot * (size_t) n, accumulator.data(), n);
        }
        else
        {
            performFft (*partitions->fft, accumulator.data(), accumulator.data(), work.data(), FftDirection::inverse);
        }
    }
}

void PartitionedConvolver::Stage::finishBlock() noexcept
{
    const int units = partitions->numPartitions + 1;
    if (unitsDone > units)
        return; // nothing was in work (just reset)

    advanceWork (units);

    const int blockSize = partitions->blockSize;
    const float* result = accumulator.data();
    for (int i = 0; i < blockSize; ++i)
    {
        current.data()[i] = overlap.data()[i] + result[i];
        overlap.data()[i] = result[blockSize + i];
    }

    unitsDone = units + 1;
}
} // namespace tarvex
