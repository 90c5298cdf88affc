/*
 * Builds Tap Receive. The shared tap index picks the mix bus that feeds input port 0, followed by
 * a modulatable output gain and a DC filter switch.
 */
#include "DataModelEnvelopeFollowerOutputDevice.h"

#include "TapBusIndex.h"
#include "units/routing/SynthEnvelopeFollowerOutputDevice.h"

namespace tarvex
{
DataModelEnvelopeFollowerOutputDevice::DataModelEnvelopeFollowerOutputDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelEnvelopeFollowerOutputDevice::createParameters()
{
    tapIndex = addParameter (TapBusIndex::create());
    // 0.5011872 is the linear gain of -6 dB: 20·log10(0.5011872) ≈ -6.0.
    outputGain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("outgain", 0.5011872f), "Out Gain");

    dcFilter = addParameter (std::make_unique<DataModelBool> ("dcfilter", true));
    // Held back until the engine is silent, like Tap Send's mute.
    dcFilter->addCommitGate (CommitGate::silenced);

    makeOnSwitchLive();
}

int DataModelEnvelopeFollowerOutputDevice::getInputConnection (int port) const
{
    // The base is never asked, so any grid inputs in the record are ignored.
    return port == 0 ? TapBusIndex::connection (*tapIndex) : PortConnection::none;
}

std::unique_ptr<SynthUnitBase> DataModelEnvelopeFollowerOutputDevice::createSynthUnit()
{
    return std::make_unique<SynthEnvelopeFollowerOutputDevice> (*this);
}
} // namespace tarvex
