#pragma once

#include "catalogue/DataModelModSourceBase.h"

namespace tarvex
{
// "Core Macro": a control value of the host program as modulation. The host adds one for each of
// its own controls after a load and writes the value every block on the audio thread, outside the
// document: no change scope, no lock, no tree. One runtime unit serves every voice.
class DataModelCoreMacroModSource final : public DataModelModSourceBase
{
public:
    DataModelCoreMacroModSource (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }
    bool publishesToUi() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // Stored unclamped; the runtime unit smooths it into its output.
    RelaxedAtomic<float> controlValue { 0.0f };
};
} // namespace tarvex
