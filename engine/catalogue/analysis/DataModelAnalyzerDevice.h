#pragma once

#include "catalogue/DataModelStatelessDevice.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelUiFeedbackAudioBuffer.h"
#include "datamodel/DataModelUiFeedbackMagnitudeSpectrum.h"

namespace tarvex
{
// "Analyzer": passes its input through and feeds a display with a stereo waveform history and a
// peak-hold spectrum. Its five display settings belong to the display alone: they are silent
// (they never mark the document dirty or commit) and the runtime unit reads none of them.
class DataModelAnalyzerDevice final : public DataModelStatelessDevice
{
public:
    enum DisplayMode : int
    {
        spectrum = 0,
        scope = 1,
        xy = 2
    };

    enum ScopeTrigger : int
    {
        free = 0,
        zero = 1,
        zeroRising = 2
    };

    static constexpr int historyFrames = 384000; // rounded up to a power of two by the buffer
    static constexpr int spectrumBins = 4096;

    DataModelAnalyzerDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    static juce::String displayModeToText (int mode);
    static juce::String scopeTriggerToText (int trigger);

    DataModelInt& getDisplayMode() const noexcept { return *displayMode; }
    DataModelInt& getScopeTrigger() const noexcept { return *scopeTrigger; }
    DataModelFloat& getScopeGainDb() const noexcept { return *scopeGainDb; }
    DataModelFloat& getScopeZoom() const noexcept { return *scopeZoom; }
    DataModelFloat& getXyGainDb() const noexcept { return *xyGainDb; }

    // Display data; not part of the document, so never saved or restored.
    DataModelUiFeedbackAudioBuffer& getHistory() const noexcept { return *history; }
    DataModelUiFeedbackMagnitudeSpectrum& getSpectrum() const noexcept { return *spectrumDisplay; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> displayMode;    // "anltpe"
    std::unique_ptr<DataModelInt> scopeTrigger;   // "scopemde"
    std::unique_ptr<DataModelFloat> scopeGainDb;  // "scopegndb"
    std::unique_ptr<DataModelFloat> scopeZoom;    // "scopezm"
    std::unique_ptr<DataModelFloat> xyGainDb;     // "xygndb"
    std::unique_ptr<DataModelUiFeedbackAudioBuffer> history;          // "uibuf"
    std::unique_ptr<DataModelUiFeedbackMagnitudeSpectrum> spectrumDisplay; // "uimag"
};
} // namespace tarvex
