/*
 * Implements the frequency target, whose laws switch on the key-track flag: off, the frequency
 * float moves over its range by the frequency law; on, the semitone offset goes through the
 * key-track law and the frequency's range is ignored.
 */
#include "DataModelFrequencyModTarget.h"

#include "ModulationLaws.h"
#include "NumberText.h"

namespace tarvex
{
DataModelFrequencyModTarget::DataModelFrequencyModTarget (const juce::Identifier& tag, float defaultHz, float minHz, float maxHz)
    : DataModelModTargetBase (tag, TypeId::frequency, "Frequency"),
      frequency (addFloat ("freq", defaultHz, minHz, maxHz, 0.001f)),
      keyTrackOffset (addFloat ("ktrv", 0.0f, -48.0f, 48.0f, 0.01f)),
      keyTrack (addValue (std::make_unique<DataModelBool> ("ktr", false)))
{
}

void DataModelFrequencyModTarget::restoreFromTree (const juce::ValueTree& source)
{
    // Restores the frequency, then the flag, then the offset, which differs from the order the
    // children were added.
    restoreValues (source, { &frequency, &keyTrack, &keyTrackOffset });
}

bool DataModelFrequencyModTarget::isKeyTracking() const
{
    // Reads the live element, not a committed value, as both laws do.
    return flagOf (keyTrack.getValueVar());
}

float DataModelFrequencyModTarget::currentKeyTrackOffset() const
{
    return static_cast<float> (numberOf (keyTrackOffset.getValueVar()));
}

float DataModelFrequencyModTarget::getModulatedValue (float amount) const
{
    if (isKeyTracking())
        return ModulationLaws::keyTrackValue (currentKeyTrackOffset(), amount);

    // currentValue reads the frequency float here because it was the first float added.
    return ModulationLaws::frequencyValue (currentValue(), frequency.getMinValue(), frequency.getMaxValue(), amount);
}

float DataModelFrequencyModTarget::limitModulationAmount (float amount) const
{
    if (isKeyTracking())
        return ModulationLaws::keyTrackAmountLimit (amount);

    return ModulationLaws::frequencyAmountLimit (currentValue(), frequency.getMinValue(), frequency.getMaxValue(), amount);
}
} // namespace tarvex
