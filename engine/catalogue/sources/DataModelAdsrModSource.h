#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelTimeSource.h"

#include <memory>

namespace tarvex
{
// "ADSR": a per-voice envelope with attack, decay, sustain and release, a curve shape for each
// moving stage and a modulatable depth. It follows the host tempo for synced stage times and shows
// where it is: the stage index plus the progress within the stage.
class DataModelAdsrModSource final : public DataModelModSourceBase
{
public:
    DataModelAdsrModSource (int typeId, const juce::ValueTree& source);

    bool receivesNoteOn() const override { return true; }
    bool receivesNoteOff() const override { return true; }
    bool receivesTempo() const override { return true; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelTimeSource& getAttack() const noexcept { return *attack; }   // "atkts", s
    DataModelTimeSource& getDecay() const noexcept { return *decay; }     // "dects", s
    DataModelFloat& getSustain() const noexcept { return *sustain; }      // "suslevel", 0..1
    DataModelTimeSource& getRelease() const noexcept { return *release; } // "relts", s
    DataModelGenericModTarget& getDepth() const noexcept { return *depth; } // "gain", 0..1
    DataModelInt& getAttackShapeType() const noexcept { return *attackShapeType; }   // "atkctpe"
    DataModelFloat& getAttackShape() const noexcept { return *attackShape; }         // "atkcshp"
    DataModelInt& getDecayShapeType() const noexcept { return *decayShapeType; }     // "decctpe"
    DataModelFloat& getDecayShape() const noexcept { return *decayShape; }           // "deccshp"
    DataModelInt& getReleaseShapeType() const noexcept { return *releaseShapeType; } // "relctpe"
    DataModelFloat& getReleaseShape() const noexcept { return *releaseShape; }       // "relcshp"

    // Written by the displayed voice's publish: 0..1 attack, 1..2 decay, 2 sustain, 3..4 release,
    // 4 idle.
    RelaxedAtomic<float> stagePosition { 0.0f };

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelTimeSource> attack, decay;
    std::unique_ptr<DataModelFloat> sustain;
    std::unique_ptr<DataModelTimeSource> release;
    std::unique_ptr<DataModelGenericModTarget> depth;
    std::unique_ptr<DataModelInt> attackShapeType;
    std::unique_ptr<DataModelFloat> attackShape;
    std::unique_ptr<DataModelInt> decayShapeType;
    std::unique_ptr<DataModelFloat> decayShape;
    std::unique_ptr<DataModelInt> releaseShapeType;
    std::unique_ptr<DataModelFloat> releaseShape;
};
} // namespace tarvex
