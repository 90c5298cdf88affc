/*
 * Registers the compressor's parameters and builds its runtime unit; Comp SC inherits both, so the
 * two types share one parameter set. Only threshold and dry/wet are mod targets, the timing, ratio
 * and make-up values are plain parameters, and the detector mode carries the silenced commit gate.
 */
#include "DataModelCompressorDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/dynamics/SynthCompressorDevice.h"

#include <array>

namespace tarvex
{
DataModelCompressorDevice::DataModelCompressorDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelCompressorDevice::detectorModeToText (int mode)
{
    // Indexed by DetectorMode: standard shows as "Standard", alternative as "Alternative".
    static constexpr std::array<const char*, 2> names { "Standard", "Alternative" };
    return choiceText (names, mode);
}

void DataModelCompressorDevice::createParameters()
{
    detectorMode = addParameter (std::make_unique<DataModelInt> ("opmode", standard, standard, alternative, 1, detectorModeToText));
    detectorMode->addCommitGate (CommitGate::silenced);

    // Attack runs 0..1 s from 1 ms; release below it has a 5 ms floor and a 100 ms default.
    attack = addParameter (std::make_unique<DataModelFloat> ("atktime", 0.001f, 0.0f, 1.0f, 0.00001f));
    release = addParameter (std::make_unique<DataModelFloat> ("reltime", 0.1f, 0.005f, 1.0f, 0.00001f));
    threshold = addModTarget (std::make_unique<DataModelGenericModTarget> ("thresh", -12.0f, -60.0f, 0.0f, 0.00001f), "Threshold");
    // Ratio runs from 1, where the level passes unchanged, to 100, default 2.
    ratio = addParameter (std::make_unique<DataModelFloat> ("ratio", 2.0f, 1.0f, 100.0f, 0.01f));
    autoMakeUp = addParameter (std::make_unique<DataModelBool> ("atmkup", true));
    makeUpGain = addParameter (std::make_unique<DataModelFloat> ("mkupg", 0.0f, -24.0f, 24.0f, 0.01f));
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelCompressorDevice::createSynthUnit()
{
    // Comp SC inherits this, so both types get a SynthCompressorDevice.
    return std::make_unique<SynthCompressorDevice> (*this);
}
} // namespace tarvex
