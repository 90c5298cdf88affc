/*
 * Document object for the analyzer device. createParameters declares its five display settings,
 * each marked silent before it is added, and two feedback buffers that the editor reads.
 * createSynthUnit hands this object to the runtime SynthAnalyzerDevice.
 */
#include "DataModelAnalyzerDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/analysis/SynthAnalyzerDevice.h"

#include <array>

namespace tarvex
{
namespace
{
// A display setting: silent before it joins the device, so it never reports a change.
template <typename Value>
std::unique_ptr<Value> silent (std::unique_ptr<Value> value)
{
    // The role is set while the value is still owned here, before addParameter takes it.
    value->setNodeRole (NodeRole::silent);
    return value;
}
} // namespace

DataModelAnalyzerDevice::DataModelAnalyzerDevice (int typeId, const juce::ValueTree& source)
    : DataModelStatelessDevice (typeId, source, false)
{
}

juce::String DataModelAnalyzerDevice::displayModeToText (int mode)
{
    static constexpr std::array<const char*, 3> names { "Spectrum", "Scope", "XY" };
    return choiceText (names, mode);
}

juce::String DataModelAnalyzerDevice::scopeTriggerToText (int trigger)
{
    static constexpr std::array<const char*, 3> names { "Free", "Zero", "Zero / Rising" };
    return choiceText (names, trigger);
}

void DataModelAnalyzerDevice::createParameters()
{
    // The value selects among Spectrum, Scope and XY and defaults to the spectrum view. Its range
    // runs from spectrum to xy, so the names array must list the modes in that order.
    displayMode = addParameter (silent (std::make_unique<DataModelInt> ("anltpe", spectrum, spectrum, xy, 1, displayModeToText)));
    // Defaults to the last choice, "Zero / Rising", which is also the top of the range.
    scopeTrigger = addParameter (silent (std::make_unique<DataModelInt> ("scopemde", zeroRising, free, zeroRising, 1, scopeTriggerToText)));
    scopeGainDb = addParameter (silent (std::make_unique<DataModelFloat> ("scopegndb", 0.0f, -12.0f, 24.0f, 0.1f)));
    // Zoom runs from 0.1 to 1.0 and starts at its maximum, 1.0.
    scopeZoom = addParameter (silent (std::make_unique<DataModelFloat> ("scopezm", 1.0f, 0.1f, 1.0f, 0.1f)));
    xyGainDb = addParameter (silent (std::make_unique<DataModelFloat> ("xygndb", 0.0f, -12.0f, 24.0f, 0.1f)));

    // Two channels of history and one channel of magnitude spectrum. Both are stored as members
    // directly, not registered through addParameter.
    history = std::make_unique<DataModelUiFeedbackAudioBuffer> ("uibuf", 2, historyFrames);
    spectrumDisplay = std::make_unique<DataModelUiFeedbackMagnitudeSpectrum> ("uimag", 1, spectrumBins);
}

std::unique_ptr<SynthUnitBase> DataModelAnalyzerDevice::createSynthUnit()
{
    // The runtime unit is given this document object itself.
    return std::make_unique<SynthAnalyzerDevice> (*this);
}
} // namespace tarvex
