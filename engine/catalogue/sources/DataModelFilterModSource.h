#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelUiFeedbackAudioBuffer.h"

#include <memory>

namespace tarvex
{
// "Smooth": another source's value (fed into "input" by modulation assignments) through a one-pole
// lag with separate, modulatable rise and fall times.
class DataModelFilterModSource final : public DataModelModSourceBase
{
public:
    static constexpr int displaySize = 16384;

    DataModelFilterModSource (int typeId, const juce::ValueTree& source);

    bool isBipolar() const override { return bipolar->committedValue; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getInput() const noexcept { return *input; } // "input", 0..1
    DataModelGenericModTarget& getRise() const noexcept { return *rise; }   // "atk", s
    DataModelGenericModTarget& getFall() const noexcept { return *fall; }   // "rls", s
    DataModelBool& getBipolar() const noexcept { return *bipolar; }         // "bipol"

    // The peak of each display interval, while an editor reads it; not part of the document.
    DataModelUiFeedbackAudioBuffer& getDisplay() const noexcept { return *display; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> input, rise, fall;
    std::unique_ptr<DataModelBool> bipolar;
    std::unique_ptr<DataModelUiFeedbackAudioBuffer> display;
};
} // namespace tarvex
