/*
 * Double-buffers per-channel magnitude spectra, one record of bins values per channel in each set.
 * The audio side writes into the write set under the try-write lock and drops the update if the
 * lock is held. The reading side copies the write set into the read set under a try-read lock, and
 * only when new data has arrived.
 */
#include "DataModelUiFeedbackMagnitudeSpectrum.h"

#include <algorithm>

namespace tarvex
{
DataModelUiFeedbackMagnitudeSpectrum::DataModelUiFeedbackMagnitudeSpectrum (const juce::Identifier& tag, int channelsIn, int binsIn)
    : DataModelUiFeedbackBase (tag), bins (std::max (0, binsIn)), channels (std::max (0, channelsIn))
{
    for (auto* set : { &readSet, &writeSet })
    {
        set->resize ((size_t) channels);

        for (auto& record : *set)
            record.values.assign ((size_t) bins, 0.0f);
    }
}

void DataModelUiFeedbackMagnitudeSpectrum::writeChannel (int channel, const float* values, int count, float extra) noexcept
{
    jassert (juce::isPositiveAndBelow (channel, channels));

    if (! juce::isPositiveAndBelow (channel, channels) || ! tryEnterWrite())
        return;

    auto& record = writeSet[(size_t) channel];
    // Bins past n keep the values of earlier writes.
    const int n = clampCount (count);
    record.count = n;
    std::copy (values, values + n, record.values.begin());
    record.extra = extra;
    hasNewData = true;
    exitWrite();
}

void DataModelUiFeedbackMagnitudeSpectrum::writePeakDecay (const float* values, int count, float extra, float decay) noexcept
{
    jassert (channels > 0);

    if (channels < 1 || ! tryEnterWrite())
        return;

    // Peak-decay data always goes to the first channel's record.
    auto& record = writeSet.front();
    const int n = clampCount (count);
    record.count = n;

    for (int i = 0; i < n; ++i)
    {
        auto& stored = record.values[(size_t) i];
        // A peak falls by the decay factor on each write unless exceeded: stored 1.0, decay 0.9
        // and new 0.5 give 0.9.
        stored = std::max (stored * decay, values[i]);
    }

    record.extra = extra;
    hasNewData = true;
    exitWrite();
}

bool DataModelUiFeedbackMagnitudeSpectrum::copyToReadSet()
{
    const ScopedTryRead read (*this);

    // Because of the short-circuit, the flag is cleared only when the lock was taken, so a skipped
    // copy is retried on the next call.
    if (! read.isLocked() || ! hasNewData.exchange (false))
        return false;

    for (size_t c = 0; c < readSet.size(); ++c)
    {
        readSet[c].values = writeSet[c].values;
        readSet[c].count = writeSet[c].count;
        readSet[c].extra = writeSet[c].extra;
    }

    return true;
}
} // namespace tarvex
