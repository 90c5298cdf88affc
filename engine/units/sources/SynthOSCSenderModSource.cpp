/*
 * Mirrors its input target to the output and hands sampled values to a shared OscSendChannel.
 * prepare attaches the channel and the destructor detaches it. update sets the rate, the
 * destination and the document's status once per block, and process pushes a value at each period
 * start.
 */
#include "SynthOSCSenderModSource.h"

#include "catalogue/sources/DataModelOSCSenderModSource.h"
#include "runtime/TransportInfo.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>

namespace tarvex
{
SynthOSCSenderModSource::SynthOSCSenderModSource (DataModelOSCSenderModSource& oscSource)
    : SynthModSourceBase (oscSource, oscSource.outputValue),
      input (*this, oscSource.getInput()),
      source (oscSource)
{
    installDirectProcessCommand (*this);
}

SynthOSCSenderModSource::~SynthOSCSenderModSource()
{
    channel->detach();
}

void SynthOSCSenderModSource::prepare (double)
{
    channel->attach();
}

void SynthOSCSenderModSource::update()
{
    const double rate = source.getEvaluationRate().getRateHz (bpm);
    // 10 Hz at 48 kHz gives about 0.000208 per sample; a zero or negative rate still advances at
    // the floor.
    phaseIncrement = std::max (rate, 0.0001) / context->engineRate;

    channel->setTarget (source.getReceiverAddress().committedValue, source.getReceiverPort().committedValue,
                       source.getOscAddress().committedValue);

    if (! channel->isConnected())
        channel->requestConnect();

    // Connected only while values reach the receiver: a host name not (yet) found is not.
    source.connectionState = channel->canSend() ? DataModelOSCSenderModSource::ConnectionState::connected
                                                : DataModelOSCSenderModSource::ConnectionState::disconnected;
}

void SynthOSCSenderModSource::process()
{
    const float value = input.value;
    modulationOutputs[0] = value;

    if (phase - phaseIncrement <= 0.0)
        channel->push (value);

    phase += phaseIncrement;
    // Subtracting rather than resetting keeps the overshoot, so the send period does not drift.
    if (phase > 1.0)
        phase -= 1.0;
}

void SynthOSCSenderModSource::noteOn()
{
    phase = 0.0;
}

void SynthOSCSenderModSource::updateTempo()
{
    // Without transport information the previous tempo stays in use, 120 at first.
    if (context->transport != nullptr)
        bpm = context->transport->bpm;
}
} // namespace tarvex
