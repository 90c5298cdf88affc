/*
 * Transposes a stereo signal with either a granular engine or two spectral channels on mid and
 * side, then delays dry and wet so they line up before the crossfade. prepare reserves both frame
 * sizes in all three engines and sizes the delays for the longer latency. setUp switches size or
 * algorithm, prepares only the engine in use, sets the latency and clears primed. process restarts
 * the spectral hops on the first sample after each setUp or resetState.
 */
#include "SynthPitchShiftDevice.h"

#include "catalogue/pitch/AnalysisSizeChoice.h"
#include "catalogue/pitch/DataModelPitchShiftDevice.h"
#include "runtime/EngineContext.h"

#include <cmath>

namespace tarvex
{
SynthPitchShiftDevice::SynthPitchShiftDevice (DataModelPitchShiftDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      pitch (*this, device.getPitch()),
      dryWet (*this, device.getDryWet()),
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue),
      algorithm (device.getAlgorithm().committedValue),
      analysisSize (device.getAnalysisSize().committedValue)
{
    addSmoother (wetSmoother);
}

void SynthPitchShiftDevice::prepare (double engineRate)
{
    SynthDeviceBase::prepare (engineRate);
    preparedRate = engineRate;

    const int shortSize = AnalysisSizeChoice::frameLengthFor (0, engineRate);
    const int longSize = AnalysisSizeChoice::frameLengthFor (1, engineRate);
    grains.reserve (shortSize, longSize);
    mid.reserve (shortSize, longSize);
    side.reserve (shortSize, longSize);

    // Room for the longer latency first, so that switching never grows a line.
    delays.setLatency (shortSize, AnalysisSizeChoice::latencySamplesFor (1, engineRate));

    // Starts at size 1 with the current algorithm; update then switches to the committed choices.
    setUp (1, algorithmInUse);
}

void SynthPitchShiftDevice::prepareEngine() noexcept
{
    // Only the active engine is prepared; resetState also relies on this call to restart it.
    if (algorithmInUse == DataModelPitchShiftDevice::spectral)
    {
        mid.prepare (blockSize);
        side.prepare (blockSize);
    }
    else
    {
        grains.prepare (blockSize);
    }
}

void SynthPitchShiftDevice::setUp (int size, int newAlgorithm) noexcept
{
    sizeInUse = size;
    algorithmInUse = newAlgorithm;
    blockSize = AnalysisSizeChoice::frameLengthFor (size, preparedRate);
    prepareEngine();
    delays.setLatency (blockSize, AnalysisSizeChoice::latencySamplesFor (size, preparedRate));
    primed = false;
}

void SynthPitchShiftDevice::resetState()
{
    // Before prepare, blockSize is 0 and there is nothing to clear.
    if (preparedRate <= 0.0 || blockSize <= 0)
        return;

    prepareEngine();
    delays.clear();
    primed = false;
}

void SynthPitchShiftDevice::update()
{
    const int size = analysisSize != 0 ? 1 : 0;
    // Any nonzero "algo" selects the spectral engine; zero selects the granular one.
    const int newAlgorithm = algorithm != 0 ? DataModelPitchShiftDevice::spectral : DataModelPitchShiftDevice::granular;

    if (preparedRate > 0.0 && (size != sizeInUse || newAlgorithm != algorithmInUse))
        setUp (size, newAlgorithm);
}

void SynthPitchShiftDevice::process()
{
    // For example, +7 semitones gives k ≈ 1.498.
    const float k = std::exp2 (pitch.value / 12.0f);
    const bool spectral = algorithmInUse == DataModelPitchShiftDevice::spectral;

    if (! primed)
    {
        if (spectral)
        {
            // The hops restart with the current k, once after each setUp or reset.
            mid.restartHop (k);
            side.restartHop (k);
        }
        primed = true;
    }

    float inL = inputLeft[0], inR = inputRight[0];
    float wetL, wetR;

    if (spectral)
    {
        const float m = mid.process ((inL + inR) * midSideScale, k);
        const float s = side.process ((inL - inR) * midSideScale, k);
        wetL = (m + s) * midSideScale;
        wetR = (m - s) * midSideScale;
    }
    else
    {
        grains.process (inL, inR, k, wetL, wetR);
    }

    // Both paths reach the crossfade equally late.
    delays.process (inL, inR, wetL, wetR);

    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    outputLeft[0] = inL + w * (wetL - inL);
    outputRight[0] = inR + w * (wetR - inR);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
