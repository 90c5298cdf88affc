#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelUiFeedbackAudioBuffer.h"

#include <memory>

namespace tarvex
{
// "Spring": a damped mass pulled towards another source's value (fed into "input" by modulation
// assignments), output as its position or as its deviation around 0.5.
class DataModelSpringModSource final : public DataModelModSourceBase
{
public:
    static constexpr int displaySize = 16384;

    enum OutputMode
    {
        springPosition = 0,
        springOffset = 1
    };

    DataModelSpringModSource (int typeId, const juce::ValueTree& source);

    bool isBipolar() const override { return bipolar->committedValue; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getInput() const noexcept { return *input; }         // "input", 0..1
    DataModelGenericModTarget& getStiffness() const noexcept { return *stiffness; } // "stiff", 0..2
    DataModelGenericModTarget& getDamping() const noexcept { return *damping; }     // "damp", 0..1
    DataModelFloat& getBlend() const noexcept { return *blend; }                    // "blend", 0..1
    DataModelInt& getOutputMode() const noexcept { return *outputMode; }            // "outmde"
    DataModelBool& getBipolar() const noexcept { return *bipolar; }                 // "bipol"

    // "Spring Position" for 0, "Spring Offset" for any other value.
    static juce::String outputModeToText (int mode);

    // The output (channel 0) and the input (channel 1) at the display rate, while an editor reads
    // it; not part of the document.
    DataModelUiFeedbackAudioBuffer& getDisplay() const noexcept { return *display; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> input, stiffness, damping;
    std::unique_ptr<DataModelFloat> blend;
    std::unique_ptr<DataModelInt> outputMode;
    std::unique_ptr<DataModelBool> bipolar;
    std::unique_ptr<DataModelUiFeedbackAudioBuffer> display;
};
} // namespace tarvex
