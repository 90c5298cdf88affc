/*
 * Builds the single-band equaliser's model and hands it to the runtime unit. It declares three
 * modulation targets (cutoff, Q, gain), then a filter type and the display's analyser gain, and a
 * spectrum buffer kept outside the parameters.
 */
#include "DataModelParamEqDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/filters/SynthParamEqDevice.h"

#include <array>

namespace tarvex
{
DataModelParamEqDevice::DataModelParamEqDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelParamEqDevice::filterTypeToText (int type)
{
    // One name per FilterType value, in enum order, so index 0..2 reads "Peak", "Lo Shelf", "Hi
    // Shelf".
    static constexpr std::array<const char*, 3> names { "Peak", "Lo Shelf", "Hi Shelf" };
    return choiceText (names, type);
}

void DataModelParamEqDevice::createParameters()
{
    cutoff = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("cutoff", 523.25f, 20.0f, 16000.0f), "Cutoff");
    q = addModTarget (std::make_unique<DataModelGenericModTarget> ("q", 1.0f, 0.5f, 6.0f, 0.001f), "Q");
    gain = addModTarget (std::make_unique<DataModelDecibelGainModTarget> ("gain", 0.0f, -36.0f, 36.0f), "Gain");
    // The range peak..highShelf (0..2), with step 1, lines up with the three names above.
    filterType = addParameter (std::make_unique<DataModelInt> ("filtype", peak, peak, highShelf, 1, filterTypeToText));
    analyserGain = addParameter (std::make_unique<DataModelFloat> ("anagain", 16.0f, 1.0f, 64.0f, 1.0f));
    // Made directly rather than through addParameter, so it is not one of the device's parameters.
    // It holds spectrumBins (2048) bins.
    spectrum = std::make_unique<DataModelUiFeedbackMagnitudeSpectrum> ("uimag", 1, spectrumBins);

    // Runs after every parameter has been added.
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelParamEqDevice::createSynthUnit()
{
    return std::make_unique<SynthParamEqDevice> (*this);
}
} // namespace tarvex
