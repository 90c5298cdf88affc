/*
 * Builds the model of the whole-sample delay and reports the latency the engine must compensate
 * for. The model holds a millisecond time and a latency flag. Both are wired to the latency
 * invalidation channel, together with the inherited on switch, so a change to any of the three
 * prompts the engine to read getLatencyMs again.
 */
#include "DataModelFixedDelayDevice.h"

#include "datamodel/NumberText.h"
#include "units/delays/SynthFixedDelayDevice.h"

namespace tarvex
{
DataModelFixedDelayDevice::DataModelFixedDelayDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelFixedDelayDevice::createParameters()
{
    // The range is 0 to maxDelayMs in 0.001 ms steps. The silenced gate holds a new time back from
    // commit until silence, while the latency channel reports the change at once.
    delayTime = addParameter (std::make_unique<DataModelFloat> ("dlytime", 0.0f, 0.0f, maxDelayMs, 0.001f));
    delayTime->addCommitGate (CommitGate::silenced);
    delayTime->addInvalidationChannel (InvalidationChannel::latency);

    delayIsLatency = addParameter (std::make_unique<DataModelBool> ("dlyislat", false));
    delayIsLatency->addInvalidationChannel (InvalidationChannel::latency);

    // Toggling on moves the reported latency between 0 and the delay time, so it also has to
    // invalidate latency.
    getOn().addInvalidationChannel (InvalidationChannel::latency);
}

double DataModelFixedDelayDevice::getLatencyMs() const
{
    // If either flag is off, nothing is reported: a 250 ms time with dlyislat off gives 0.
    if (! flagOf (delayIsLatency->getValueVar()) || ! flagOf (getOn().getValueVar()))
        return 0.0;

    // The unit delays by the committed time, which the commit clamps; report the same clamp.
    return static_cast<double> (delayTime->getLiveValue());
}

std::unique_ptr<SynthUnitBase> DataModelFixedDelayDevice::createSynthUnit()
{
    return std::make_unique<SynthFixedDelayDevice> (*this);
}
} // namespace tarvex
