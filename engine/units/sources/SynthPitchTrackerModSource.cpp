/*
 * Tracks the pitch of the summed stereo input. Once per block, update turns the base note, range
 * and smoothing into Hz bounds, log terms and a lag coefficient. process feeds each sample to the
 * analysis, maps its frequency or clarity, lags the result and records the displayed voice's
 * value.
 */
#include "SynthPitchTrackerModSource.h"

#include "catalogue/sources/DataModelPitchTrackerModSource.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
SynthPitchTrackerModSource::SynthPitchTrackerModSource (DataModelPitchTrackerModSource& pitchSource)
    : SynthModSourceBase (pitchSource, pitchSource.outputValue),
      source (pitchSource)
{
}

float SynthPitchTrackerModSource::smoothingCoefficient (float smooth, double rate) noexcept
{
    // A rate of 0 before prepare also gives 1 rather than a division by zero.
    if (smooth <= 0.0f || rate <= 0.0)
        return 1.0f;

    // Smooth 1 at 48 kHz gives 1 - exp(-100/48000), about 0.00208: a 480-sample, 10 ms time
    // constant.
    return static_cast<float> (1.0 - std::exp (-100.00000223517424 / (static_cast<double> (smooth) * rate)));
}

void SynthPitchTrackerModSource::prepare (double engineRate)
{
    analysis.prepare (engineRate);
    display.setRate (engineRate);
    resetState();
}

void SynthPitchTrackerModSource::resetState()
{
    analysis.reset();
    display.restart();
    smoothed = 0.0f;
    modulationOutputs[0] = 0.0f;
}

void SynthPitchTrackerModSource::update()
{
    const int semitones = source.getRangeSemitones().committedValue;

    threshold = source.getQuality().committedValue;
    clarityOutput = source.getOutputMode().committedValue == 1;
    // Note 69 is 440 Hz and note 57 is 220 Hz.
    baseHz = 440.0f * std::exp2 (static_cast<float> (source.getBaseNote().committedValue - 69) / 12.0f);
    minimumHz = baseHz;
    maximumHz = baseHz * std::exp2 (static_cast<float> (semitones) / 12.0f);
    octaves = static_cast<float> (semitones) / 12.0f;
    log2Base = std::log2 (baseHz);
    coefficient = smoothingCoefficient (source.getSmoothing().committedValue, analysis.getSampleRate());
}

void SynthPitchTrackerModSource::process()
{
    analysis.push (inputLeft[0] + inputRight[0], threshold, minimumHz, maximumHz);
    // The ports are zeroed after reading, so a sample that nothing writes reads as silence.
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;

    const float value = clarityOutput
                            ? analysis.clarity
                            : (std::log2 (std::clamp (analysis.frequency, minimumHz, maximumHz)) - log2Base) / octaves;

    smoothed += coefficient * (value - smoothed);
    modulationOutputs[0] = smoothed;

    if ((voiceContext == nullptr || voiceContext->isDisplayedVoice) && display.tick())
        source.pitchHistory.write (smoothed);
}
} // namespace tarvex
