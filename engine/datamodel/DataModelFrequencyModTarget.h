#pragma once

#include "DataModelBool.h"
#include "DataModelModTargetBase.h"

namespace tarvex
{
// A frequency in Hz, moved in octaves over its range; with key tracking on, an offset in semitones
// from the played key instead.
class DataModelFrequencyModTarget : public DataModelModTargetBase
{
public:
    DataModelFrequencyModTarget (const juce::Identifier& tag, float defaultHz, float minHz, float maxHz);

    void restoreFromTree (const juce::ValueTree& source) override;

    float getModulatedValue (float amount) const override;
    float limitModulationAmount (float amount) const override;

    bool hasUpdateCommand (const SynthUnitBase&) const override { return true; }
    bool receivesKey() const override { return true; }

    DataModelFloat& frequency;
    DataModelFloat& keyTrackOffset; // semitones
    DataModelBool& keyTrack;

private:
    bool isKeyTracking() const;
    float currentKeyTrackOffset() const;
};
} // namespace tarvex
