#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/SourceDisplayHistory.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelString.h"
#include "datamodel/DataModelTimeSource.h"
#include "datamodel/RelaxedAtomic.h"
#include "units/sources/FormulaProgram.h"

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

    // Compiles "scode" when its text changed since the last build, and offers the program to the
    // runtime units, which take it over at their next block.
    void readValuesForBuild() override;

    DataModelGenericModTarget& getInputA() const noexcept { return *inputA; }     // "inputa", "Mod.in1"
    DataModelGenericModTarget& getInputB() const noexcept { return *inputB; }     // "inputb", "Mod.in2"
    DataModelTimeSource& getEvaluationRate() const noexcept { return *rate; }    // "evalrate", Hz
    DataModelBool& getBipolar() const noexcept { return *bipolar; }               // "bipol"
    DataModelBool& getTransportSync() const noexcept { return *transportSync; }   // "transsync"
    DataModelString& getCode() const noexcept { return *code; }                   // "scode"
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
    std::unique_ptr<DataModelString> code;
    std::unique_ptr<DataModelInt> interpolation;

    // The latest compile of "scode"; builder thread only, once the source is in a document.
    FormulaProgram::Ptr program;

    RelaxedAtomic<bool> error { false };
    std::array<char, 128> errorText {};
};
} // namespace tarvex
