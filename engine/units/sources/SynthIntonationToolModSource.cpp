/*
 * Analyses the pitch of the summed stereo input and records it into a curve of its document on
 * request. update arms a recording by setting its length in samples while a request waits and none
 * runs. process feeds the analysis each sample and starts at the first sample whose clarity
 * reaches the threshold; record then writes one point per hop until the length is reached, then
 * clears the request.
 */
#include "SynthIntonationToolModSource.h"

#include "catalogue/sources/DataModelIntonationToolModSource.h"
#include "runtime/EngineContext.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
SynthIntonationToolModSource::SynthIntonationToolModSource (DataModelIntonationToolModSource& intonationSource)
    : SynthModSourceBase (intonationSource, intonationSource.outputValue),
      source (intonationSource)
{
}

void SynthIntonationToolModSource::setSampleRate (double rate)
{
    stopRecording();

    // The same rate keeps the analysis, but the recording still stops.
    if (rate == analysis.getSampleRate())
        return;

    analysis.prepare (rate);
    // Whole points per second, e.g. 48000 / 512 = 93.75 gives 93.
    source.pointsPerSecond = static_cast<int> (rate / analysis.getHopSize());
}

void SynthIntonationToolModSource::prepare (double engineRate)
{
    // Here rather than in update, so that a new rate never resizes on the audio thread.
    setSampleRate (engineRate);
}

void SynthIntonationToolModSource::stopRecording() noexcept
{
    curve = nullptr;
    source.recording = false;
}

void SynthIntonationToolModSource::resetState()
{
    analysis.reset();
    modulationOutputs[0] = 0.0f;
}

void SynthIntonationToolModSource::update()
{
    if (curve == nullptr && source.recordRequest.load())
    {
        recordedSamples = 0;
        // At least one sample: 2 s at 48 kHz gives 96000.
        recordingLength = std::max (1, juce::roundToInt (source.getDuration().committedValue.get() * analysis.getSampleRate()));
    }
}

void SynthIntonationToolModSource::process()
{
    modulationOutputs[0] = 0.0f;
    analysis.push (inputLeft[0] + inputRight[0], threshold, minimumHz, maximumHz);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;

    // recordingLength above 0 means update armed this request.
    if (curve == nullptr && recordingLength > 0 && source.recordRequest.load() && analysis.clarity >= threshold)
    {
        curve = &source.curveFor (source.getOperationMode().committedValue);
        // The count drops to 0 before the points are cleared, so a reader sees no stale points.
        curve->count.store (0, std::memory_order_release);
        curve->points.clear();
        decimationCounter = 0;
        source.recording = true;
    }

    if (curve != nullptr)
        record();
}

void SynthIntonationToolModSource::record() noexcept
{
    if (decimationCounter == 0)
    {
        const int count = curve->count.load (std::memory_order_relaxed);

        // Points past the buffer's end are dropped, but the recording runs on.
        if (count < curve->points.getNumSamples() && curve->points.getNumChannels() >= 2)
        {
            const float f = std::clamp (analysis.frequency, minimumHz, maximumHz);
            // The pitch lands in 0..1 across the clamped range.
            curve->points.setSample (0, count, (std::log2 (f) - log2Minimum) / octaves);
            curve->points.setSample (1, count, analysis.clarity);
            curve->count.store (count + 1, std::memory_order_release);
        }
    }

    // A point is written each time the counter comes round to 0, once per hop.
    decimationCounter = (decimationCounter + 1) % analysis.getHopSize();

    if (++recordedSamples >= recordingLength)
    {
        stopRecording();
        source.recordRequest = false;
        recordingLength = 0;
    }
}
} // namespace tarvex
