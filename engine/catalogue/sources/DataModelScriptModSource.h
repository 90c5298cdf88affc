#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/SourceDisplayHistory.h"
#include "catalogue/sources/DataModelFormulaCode.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelTimeSource.h"
#include "datamodel/RelaxedAtomic.h"

#include <array>
#include <memory>

namespace tarvex
{
// "Formula": an expression of two other sources' values (fed into "inputa" and "inputb" by
// modulation assignments, read as "Mod.in1" and "Mod.in2"), evaluated at a rate and held or
// interpolated in between.
class DataModelScriptModSource final : public DataModelModSourceBase
{
public:
    static constexpr const char* defaultExpression = "Mod.in1 - Mod.in2";
    static constexpr const char* notNumericText = "Expression must return a numeric value";

    enum Interpolation
    {
        step = 0,
        linear = 1
    };

    DataModelScriptModSource (int typeId, const juce::ValueTree& source);

    bool receivesNoteOn() const override { return true; }
    bool receivesTempo() const override { return true; }
    bool isBipolar() const override { return bipolar->committedValue; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getInputA() const noexcept { return *inputA; }     // "inputa", "Mod.in1"
    DataModelGenericModTarget& getInputB() const noexcept { return *inputB; }     // "inputb", "Mod.in2"
    DataModelTimeSource& getEvaluationRate() const noexcept { return *rate; }    // "evalrate", Hz
    DataModelBool& getBipolar() const noexcept { return *bipolar; }               // "bipol"
    DataModelBool& getTransportSync() const noexcept { return *transportSync; }   // "transsync"
    DataModelFormulaCode& getCode() const noexcept { return *code; }              // "scode"
    DataModelInt& getInterpolation() const noexcept { return *interpolation; }    // "interm"

    // The output (unipolar) at the display rate.
    SourceDisplayHistory history;

    // The outcome of the latest evaluation, written by the audio thread without a lock (a reader
    // may catch the text while it changes).
    bool hasError() const noexcept { return error.get(); }
    juce::String getErrorText() const { return juce::String (errorText.data()); }

    // Audio thread: records an outcome; copies the text only when it changes.
    void setStatus (const char* text) noexcept;

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> inputA, inputB;
    std::unique_ptr<DataModelTimeSource> rate;
    std::unique_ptr<DataModelBool> bipolar, transportSync;
    std::unique_ptr<DataModelFormulaCode> code;
    std::unique_ptr<DataModelInt> interpolation;

    RelaxedAtomic<bool> error { false };
    std::array<char, 128> errorText {};
};
} // namespace tarvex
