/*
 * Declares the "Phaser" controls; the stage count is the only one held back until silence, and the
 * rest are mod targets.
 */
#include "DataModelPhaserDevice.h"

#include "units/modfx/SynthPhaserDevice.h"

namespace tarvex
{
DataModelPhaserDevice::DataModelPhaserDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelPhaserDevice::createParameters()
{
    // Starts at 4 stages and is limited to 1..maxStages (6); no text function is given.
    numStages = addParameter (std::make_unique<DataModelInt> ("numstages", 4, 1, maxStages));
    numStages->addCommitGate (CommitGate::silenced);

    cutoff = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("cutoff", 523.25f, 20.0f, 16000.0f), "Cutoff");
    feedback = addModTarget (std::make_unique<DataModelGenericModTarget> ("feedback", 0.0f, 0.0f, 1.0f, 0.001f), "Feedback");
    // Dry/wet starts at 1.0, the top of its range.
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelPhaserDevice::createSynthUnit()
{
    return std::make_unique<SynthPhaserDevice> (*this);
}
} // namespace tarvex
