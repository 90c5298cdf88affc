#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelTimeSource.h"

#include <memory>

namespace tarvex
{
// "AR": the voice envelope. It rises over the attack time when a note starts, holds, and falls over
// the release time when the note ends. One runtime unit per voice; it publishes nothing.
class DataModelArModSource final : public DataModelModSourceBase
{
public:
    DataModelArModSource (int typeId, const juce::ValueTree& source);

    bool receivesNoteOn() const override { return true; }
    bool receivesNoteOff() const override { return true; }
    bool publishesToUi() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelTimeSource& getAttack() const noexcept { return *attack; }   // "atkts", s
    DataModelTimeSource& getHold() const noexcept { return *hold; }       // "holdts", s
    DataModelTimeSource& getRelease() const noexcept { return *release; } // "relts", s

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelTimeSource> attack, hold, release;
};
} // namespace tarvex
