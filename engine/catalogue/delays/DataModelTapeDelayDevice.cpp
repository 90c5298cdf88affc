/*
 * Builds the tape delay's model from the shared stereo mode, delay time and 0..1 targets. It adds
 * an eleven-way feedback filter choice with cutoff, Q and drive, plus a silent view flag, and
 * names each filter type for display.
 */
#include "DataModelTapeDelayDevice.h"

#include "DelayParameters.h"
#include "datamodel/ChoiceText.h"
#include "units/delays/SynthTapeDelayDevice.h"

#include <array>

namespace tarvex
{
DataModelTapeDelayDevice::DataModelTapeDelayDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelTapeDelayDevice::filterTypeToText (int type)
{
    // There is one name per FilterType value, in enum order: lp24 (2) reads "LP24" and vintageLp12
    // (7) reads "Vintage LP12".
    static constexpr std::array<const char*, 11> names { "Off", "LP12", "LP24", "BP12", "BP24", "HP12", "HP24",
                                                         "Vintage LP12", "Vintage LP24", "Vintage HP12", "Vintage HP24" };
    return choiceText (names, type);
}

void DataModelTapeDelayDevice::createParameters()
{
    stereoMode = addParameter (DelayParameters::makeStereoMode());
    delayTime = addModTarget (DelayParameters::makeDelayTime(), "Delay");
    feedback = addModTarget (DelayParameters::makeUnitTarget ("feedback", 0.0f), "Feedback");

    // The range is off..vintageHp24, that is 0..10, with off as the default.
    filterType = addParameter (std::make_unique<DataModelInt> ("filtertpe", off, off, vintageHp24, 1, filterTypeToText));
    // A change of filter type waits for silence before it commits.
    filterType->addCommitGate (CommitGate::silenced);

    // An editor's view state: stored with the document, but never a change the engine hears of.
    filterEdit = addParameter (std::make_unique<DataModelBool> ("filteredt", false));
    filterEdit->setNodeRole (NodeRole::silent);

    // The cutoff defaults to 523.25 Hz within 20 to 16000 Hz.
    cutoff = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("cutoff", 523.25f, 20.0f, 16000.0f), "Cutoff");
    // Q and drive start at 0 on the shared 0..1 scale.
    q = addModTarget (DelayParameters::makeUnitTarget ("q", 0.0f), "Q");
    drive = addModTarget (DelayParameters::makeUnitTarget ("drive", 0.0f), "Drive");
    dryWet = addModTarget (DelayParameters::makeUnitTarget ("drywet", 0.5f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelTapeDelayDevice::createSynthUnit()
{
    return std::make_unique<SynthTapeDelayDevice> (*this);
}
} // namespace tarvex
