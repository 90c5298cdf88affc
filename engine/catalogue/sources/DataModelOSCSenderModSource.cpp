/*
 * Sets up the OSC sender's parameters: one modulation target, an evaluation rate, and three texts
 * for the receiver and the OSC address. It also turns the connection state that the runtime unit
 * stores into display text.
 */
#include "DataModelOSCSenderModSource.h"

#include "units/sources/SynthOSCSenderModSource.h"

namespace tarvex
{
namespace
{
// Built empty and then set, so that the text is in the tree at once and is committed at the first
// value pass.
std::unique_ptr<DataModelString> makeText (const char* key, const juce::String& value)
{
    auto text = std::make_unique<DataModelString> (key, juce::String());
    text->setValue (value);
    return text;
}
} // namespace

DataModelOSCSenderModSource::DataModelOSCSenderModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

DataModelOSCSenderModSource::~DataModelOSCSenderModSource() = default;

void DataModelOSCSenderModSource::createParameters()
{
    input = addModTarget (std::make_unique<DataModelGenericModTarget> ("input", 0.0f, 0.0f, 1.0f, 0.001f), "Input");
    // Rate mode, default 50 per second, range 0..1000 in steps of 0.001.
    rate = addParameter (std::make_unique<DataModelTimeSource> ("evalrate", DataModelTimeSource::rateMode, 50.0f, 0.0f, 1000.0f, 0.001f));
    // The default receiver is this machine's own address, as JUCE reports it when the parameter is
    // made.
    receiverIp = addParameter (makeText ("rcvip", juce::IPAddress::local().toString()));
    // The port is kept as decimal text, not as a number parameter.
    receiverPort = addParameter (makeText ("rcvport", "1337"));
    oscAddress = addParameter (makeText ("oscaddr", "/tarvex/mod"));
}

juce::String DataModelOSCSenderModSource::getConnectionStatus() const
{
    // The unknown state leaves the switch and returns empty text, so a display shows nothing until
    // a runtime unit has stored a state.
    switch (connectionState.get())
    {
        case ConnectionState::connected: return "Connected";
        case ConnectionState::disconnected: return "Disonnected";
        case ConnectionState::unknown: break;
    }

    return {};
}

std::unique_ptr<SynthUnitBase> DataModelOSCSenderModSource::createSynthUnit()
{
    return std::make_unique<SynthOSCSenderModSource> (*this);
}
} // namespace tarvex
