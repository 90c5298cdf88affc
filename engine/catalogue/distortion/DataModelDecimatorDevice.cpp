/*
 * Builds the decimator's model: bit depth, hold rate, crush mode and dry/wet. It also names the
 * two crush modes for display.
 */
#include "DataModelDecimatorDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/distortion/SynthDecimatorDevice.h"

#include <array>

namespace tarvex
{
DataModelDecimatorDevice::DataModelDecimatorDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelDecimatorDevice::crushModeToText (int mode)
{
    static constexpr std::array<const char*, 2> names { "Asymmetric", "Symmetric" };
    // Index 0 reads "Asymmetric" and index 1 reads "Symmetric", matching CrushMode.
    return choiceText (names, mode);
}

void DataModelDecimatorDevice::createParameters()
{
    // Bits run from 1 to 24 in 0.001 steps, so fractional word lengths are allowed; the default is
    // 16.
    bits = addModTarget (std::make_unique<DataModelGenericModTarget> ("bits", 16.0f, 1.0f, 24.0f, 0.001f), "Bits");
    // The hold rate defaults to 44100 Hz, the top of its 44.1 to 44100 Hz range.
    holdRate = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("freq", 44100.0f, 44.1f, 44100.0f), "Samplerate");
    // The default is symmetric (1), the top of its 0..1 range. Unlike the delays' mode choices, it
    // gets no commit gate.
    crushMode = addParameter (std::make_unique<DataModelInt> ("crshmde", symmetric, asymmetric, symmetric, 1, crushModeToText));
    // Dry/wet starts fully wet at 1.
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelDecimatorDevice::createSynthUnit()
{
    return std::make_unique<SynthDecimatorDevice> (*this);
}
} // namespace tarvex
