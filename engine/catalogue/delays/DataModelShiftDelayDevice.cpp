/*
 * Builds the shift delay's model from the shared stereo mode, delay time and 0..1 targets. It adds
 * a pair of band-limiting cutoffs, a frequency shift and a stored filter-edit flag. Every
 * parameter is a modulation target except the stereo mode and that flag.
 */
#include "DataModelShiftDelayDevice.h"

#include "DelayParameters.h"
#include "units/delays/SynthShiftDelayDevice.h"

namespace tarvex
{
DataModelShiftDelayDevice::DataModelShiftDelayDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelShiftDelayDevice::createParameters()
{
    stereoMode = addParameter (DelayParameters::makeStereoMode());
    delayTime = addModTarget (DelayParameters::makeDelayTime(), "Delay");
    feedback = addModTarget (DelayParameters::makeUnitTarget ("feedback", 0.0f), "Feedback");
    // Kept with the document. Unlike the tape delay's flag of the same key, it is given no silent
    // role.
    filterEdit = addParameter (std::make_unique<DataModelBool> ("filteredt", false));
    // The defaults leave the band fully open: low cut at the bottom and high cut at the top of 20
    // to 16000 Hz.
    lowCut = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("lowcut", 20.0f, 20.0f, 16000.0f), "Low Cut");
    highCut = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("hicut", 16000.0f, 20.0f, 16000.0f), "High Cut");
    // The shift ranges from -200 to 200 Hz; the default of 0 leaves the repeats unshifted.
    shift = addModTarget (std::make_unique<DataModelGenericModTarget> ("shift", 0.0f, -200.0f, 200.0f, 0.001f), "Shift");
    dryWet = addModTarget (DelayParameters::makeUnitTarget ("drywet", 0.5f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelShiftDelayDevice::createSynthUnit()
{
    return std::make_unique<SynthShiftDelayDevice> (*this);
}
} // namespace tarvex
