#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelDecibelGainModTarget.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelUiFeedbackMagnitudeSpectrum.h"

namespace tarvex
{
// "Param Eq": one equaliser band (peak, low shelf or high shelf) with a spectrum display. Its
// "on" acts live: switching off glides the band's gain to 0 dB.
class DataModelParamEqDevice final : public DataModelDeviceBase
{
public:
    enum FilterType : int
    {
        peak = 0,
        lowShelf = 1,
        highShelf = 2
    };

    static constexpr int spectrumBins = 2048;

    DataModelParamEqDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Peak", "Lo Shelf", "Hi Shelf".
    static juce::String filterTypeToText (int type);

    DataModelFrequencyModTarget& getCutoff() const noexcept { return *cutoff; }
    DataModelGenericModTarget& getQ() const noexcept { return *q; }
    DataModelDecibelGainModTarget& getGain() const noexcept { return *gain; }
    DataModelInt& getFilterType() const noexcept { return *filterType; }
    DataModelFloat& getAnalyserGain() const noexcept { return *analyserGain; }

    // The display's magnitude spectrum; not part of the document, so never saved or restored.
    DataModelUiFeedbackMagnitudeSpectrum& getSpectrum() const noexcept { return *spectrum; }

    // Set by the editor: the display analyses the band's output instead of its input.
    RelaxedAtomic<bool> analyseOutput { false };

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFrequencyModTarget> cutoff;  // "cutoff", 523.25 Hz
    std::unique_ptr<DataModelGenericModTarget> q;         // "q", 0.5..6
    std::unique_ptr<DataModelDecibelGainModTarget> gain;  // "gain", -36..36 dB
    std::unique_ptr<DataModelInt> filterType;             // "filtype"
    std::unique_ptr<DataModelFloat> analyserGain;         // "anagain", the display's gain
    std::unique_ptr<DataModelUiFeedbackMagnitudeSpectrum> spectrum; // "uimag"
};
} // namespace tarvex
