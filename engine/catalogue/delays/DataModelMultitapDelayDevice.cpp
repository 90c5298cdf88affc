/*
 * Builds the multitap delay's model: a tap container seeded with two taps, a silenced feedback
 * mode, and damping and dry/wet targets. addTap is the path for new taps and enforces the
 * eight-tap cap. It dereferences the container, so the container must be created before any call
 * to it, as createParameters does.
 */
#include "DataModelMultitapDelayDevice.h"

#include "DelayParameters.h"
#include "datamodel/ChoiceText.h"
#include "datamodel/DataModelIds.h"
#include "units/delays/SynthMultitapDelayDevice.h"

#include <array>

namespace tarvex
{
DataModelMultitapDelayDevice::DataModelMultitapDelayDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelMultitapDelayDevice::createParameters()
{
    // The container is created before the seed taps are added.
    taps = addParameter (std::make_unique<DataModelMultitapDelayTapContainer>());
    // Seeds two taps, 0.25 s at pan -0.25 and 0.5 s at pan 0.25, and then selects the first one.
    addTap (0.25f, -0.25f);
    addTap (0.5f, 0.25f);
    taps->setSelectedIndex (0);

    static constexpr std::array<const char*, 3> modeNames { "Normal", "Wide", "Spread" };
    // The range is normal..spread, that is 0..2; choiceText maps each value to its entry in
    // modeNames.
    feedbackMode = addParameter (std::make_unique<DataModelInt> ("fbmode", normal, normal, spread, 1,
                                                                 [] (int v) { return choiceText (modeNames, v); }));
    // A change of stereo mode waits for silence before it commits.
    feedbackMode->addCommitGate (CommitGate::silenced);

    // Damping is 0..1 in 0.01 steps, starting at none.
    damping = addModTarget (std::make_unique<DataModelGenericModTarget> ("damp", 0.0f, 0.0f, 1.0f, 0.01f), "Damping");
    dryWet = addModTarget (DelayParameters::makeUnitTarget ("drywet", 0.5f), "Dry/Wet");

    makeOnSwitchLive();
}

void DataModelMultitapDelayDevice::addTap (float timeSeconds, float pan)
{
    // Once there are eight taps, any further call returns without adding one.
    if (taps->getNumElements() >= DataModelMultitapDelayTapContainer::maxTaps)
        return;

    // The empty tree gives the tap fresh values. Each value is then set over its default, with
    // gain restated as 0.5 and feedback as 0.
    const juce::ReferenceCountedObjectPtr<DataModelMultitapDelayTap> tap (new DataModelMultitapDelayTap (emptyTree()));
    tap->getTime().getTimeValue().setValue (timeSeconds);
    tap->getGain().setValue (0.5f);
    tap->getFeedback().setValue (0.0f);
    tap->getPan().setValue (pan);
    taps->addElement (tap.get());
}

std::unique_ptr<SynthUnitBase> DataModelMultitapDelayDevice::createSynthUnit()
{
    return std::make_unique<SynthMultitapDelayDevice> (*this);
}
} // namespace tarvex
