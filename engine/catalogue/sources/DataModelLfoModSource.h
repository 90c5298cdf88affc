#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelTimeRangeModTarget.h"
#include "datamodel/DataModelUserCurve.h"

#include <memory>

namespace tarvex
{
// "LFO": a per-voice low-frequency oscillator with six basic shapes and a drawn one, a modulatable
// (and tempo-syncable) rate and depth, a phase offset, optional restart on note-on, optional lock
// to the host's song position, unipolar or bipolar.
class DataModelLfoModSource final : public DataModelModSourceBase
{
public:
    enum Shape : int
    {
        sine = 0,
        triangle,
        saw,
        square,
        sampleAndHold,
        smoothRandom,
        custom
    };

    DataModelLfoModSource (int typeId, const juce::ValueTree& source);

    bool receivesNoteOn() const override { return true; }
    bool receivesTempo() const override { return true; }
    bool isBipolar() const override { return bipolar->committedValue; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getShape() const noexcept { return *shape; }                   // "lfotype"
    DataModelRateModTarget& getRate() const noexcept { return *rate; }            // "rate", Hz
    DataModelBool& getRetrigger() const noexcept { return *retrigger; }           // "lforetrig"
    DataModelBool& getTransportSync() const noexcept { return *transportSync; }   // "transsync"
    DataModelBool& getBipolar() const noexcept { return *bipolar; }               // "lfobipol"
    DataModelUserCurve& getCurve() const noexcept { return *curve; }              // "usrcurve"
    DataModelGenericModTarget& getDepth() const noexcept { return *depth; }       // "gain", 0..1
    DataModelFloat& getPhaseOffset() const noexcept { return *phaseOffset; }      // "lfophase", cycles

    // "Sine", "Triangle", "Saw", "Square", "Random S&H", "Random S&H ramped", "Custom".
    static juce::String shapeToText (int shape);

    // Written by the displayed voice's publish: the phase the wave is read at (offset included)
    // and the two values the random shapes move between.
    RelaxedAtomic<float> displayPhase { 0.0f };
    RelaxedAtomic<float> randomValue { 0.0f };
    RelaxedAtomic<float> nextRandomValue { 0.0f };

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> shape;
    std::unique_ptr<DataModelRateModTarget> rate;
    std::unique_ptr<DataModelBool> retrigger, transportSync, bipolar;
    std::unique_ptr<DataModelUserCurve> curve;
    std::unique_ptr<DataModelGenericModTarget> depth;
    std::unique_ptr<DataModelFloat> phaseOffset;
};
} // namespace tarvex
