#pragma once

#include "DataModelUiFeedbackBase.h"

#include <vector>

namespace tarvex
{
// Magnitude spectra of some channels, in two sets: writers fill the write set under the data
// lock's write side, readers copy it into the read set under the read side.
class DataModelUiFeedbackMagnitudeSpectrum : public DataModelUiFeedbackBase
{
public:
    struct ChannelRecord
    {
        std::vector<float> values; // bins values, allocated zero-filled
        int count = 0;             // how many of them the last write set
        float extra = 0.0f;        // the writer's extra value (the width of one bin in Hz)
    };

    DataModelUiFeedbackMagnitudeSpectrum (const juce::Identifier& tag, int channels, int bins);

    // Stores up to bins values in the channel's write record; skipped when a reader holds the
    // lock. Audio thread; never waits, never allocates.
    void writeChannel (int channel, const float* values, int count, float extra) noexcept;

    // A decaying peak hold on channel 0: the stored values are multiplied by decay, then each
    // keeps the larger of itself and the new value. Skipped like writeChannel.
    void writePeakDecay (const float* values, int count, float extra, float decay) noexcept;

    // For readers: copies the write set into the read set when new data is there and the lock is
    // free at once; returns whether it did.
    bool copyToReadSet();

    int getNumChannels() const noexcept { return channels; }
    int getNumBins() const noexcept { return bins; }
    const ChannelRecord& getReadRecord (int channel) const { return readSet[(size_t) channel]; }
    const ChannelRecord& getWriteRecord (int channel) const { return writeSet[(size_t) channel]; }

private:
    int clampCount (int count) const noexcept { return juce::jlimit (0, bins, count); }

    const int bins, channels;
    std::vector<ChannelRecord> readSet, writeSet;
};
} // namespace tarvex
