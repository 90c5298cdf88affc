#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelString.h"
#include "datamodel/DataModelTimeSource.h"
#include "datamodel/RelaxedAtomic.h"

#include <memory>

namespace tarvex
{
// "OSC Send": passes its "input" target on as modulation and sends the value over UDP as OSC
// messages of one 32-bit float at "evalrate" messages per second, to "rcvip":"rcvport" under the
// address "oscaddr". One runtime unit, and so one sender, per voice.
class DataModelOSCSenderModSource final : public DataModelModSourceBase
{
public:
    enum class ConnectionState : int
    {
        unknown = 0, // no runtime unit has run a block yet
        connected,
        disconnected
    };

    DataModelOSCSenderModSource (int typeId, const juce::ValueTree& source);
    ~DataModelOSCSenderModSource() override;

    bool receivesNoteOn() const override { return true; }
    bool receivesTempo() const override { return true; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getInput() const noexcept { return *input; }     // "input", 0..1
    DataModelTimeSource& getEvaluationRate() const noexcept { return *rate; }   // "evalrate", Hz
    DataModelString& getReceiverAddress() const noexcept { return *receiverIp; } // "rcvip"
    DataModelString& getReceiverPort() const noexcept { return *receiverPort; }  // "rcvport", decimal text
    DataModelString& getOscAddress() const noexcept { return *oscAddress; }      // "oscaddr"

    // "", "Connected" or "Disonnected" (sic: the text users know), from the state the runtime
    // unit stores every block. Kept as a code so that a display never reads a text mid-write.
    juce::String getConnectionStatus() const;

    RelaxedAtomic<ConnectionState> connectionState { ConnectionState::unknown };

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> input;
    std::unique_ptr<DataModelTimeSource> rate;
    std::unique_ptr<DataModelString> receiverIp, receiverPort, oscAddress;
};
} // namespace tarvex
