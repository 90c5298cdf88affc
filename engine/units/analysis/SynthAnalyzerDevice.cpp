/*
 * Pass-through device that feeds the displays: the waveform history and a spectrum from
 * SpectrumAnalyzer. Both are written only outside a voice or for the displayed voice, and only
 * while something reads them.
 */
#include "SynthAnalyzerDevice.h"

#include "catalogue/analysis/DataModelAnalyzerDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"

#include <cmath>

namespace tarvex
{
SynthAnalyzerDevice::SynthAnalyzerDevice (DataModelAnalyzerDevice& device)
    : SynthDeviceBase (device, device.portMeters), document (device)
{
    installDirectProcessCommand (*this);
}

void SynthAnalyzerDevice::prepare (double engineRate)
{
    // Created once and kept, so a later prepare neither rebuilds nor re-prepares it.
    if (analyser == nullptr)
    {
        analyser = std::make_unique<SpectrumAnalyzer>();
        analyser->prepare (fftSize, hopSize);
    }

    // At 48000 Hz this is exp(-0.2083), about 0.812 per new spectrum.
    displayDecay = (float) std::exp (-10000.0 / engineRate);
}

void SynthAnalyzerDevice::process()
{
    const float inL = inputLeft[0];
    const float inR = inputRight[0];

    // A null voice context means the device runs outside a voice; inside one, only the displayed
    // voice writes.
    if (voiceContext == nullptr || voiceContext->isDisplayedVoice)
    {
        if (auto& history = document.getHistory(); history.hasReaders())
        {
            const float frame[] { inL, inR };
            history.writeFrame (frame);
        }

        if (document.getSpectrum().hasReaders())
            analyse (inL, inR);
    }

    outputLeft[0] = inL;
    outputRight[0] = inR;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}

void SynthAnalyzerDevice::analyse (float left, float right) noexcept
{
    // Goes on only when pushSample returns true; otherwise no spectrum is written for this sample.
    if (analyser == nullptr || ! analyser->pushSample (left, right))
        return;

    // Packed spectra: pair k is bin k, except that pair 0 holds DC and Nyquist together.
    const float* const spectrumL = analyser->getLeftSpectrum();
    const float* const spectrumR = analyser->getRightSpectrum();
    const float windowGain = analyser->getWindowGain();

    for (size_t k = 0; k < magnitudes.size(); ++k)
    {
        const float powerL = spectrumL[2 * k] * spectrumL[2 * k] + spectrumL[2 * k + 1] * spectrumL[2 * k + 1];
        const float powerR = spectrumR[2 * k] * spectrumR[2 * k] + spectrumR[2 * k + 1] * spectrumR[2 * k + 1];
        // Per bin, the louder channel's magnitude scaled by the window's gain; the 2048 bins are
        // half of fftSize.
        magnitudes[k] = std::sqrt (std::max (powerL, powerR)) * windowGain;
    }

    // The bin width is rate over fftSize: about 11.7 Hz at 48000 Hz.
    document.getSpectrum().writePeakDecay (magnitudes.data(), (int) magnitudes.size(),
                                           context->engineRateFloat / (float) fftSize, displayDecay);
}
} // namespace tarvex
