#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelTimeSource.h"
#include "datamodel/DataModelUserCurve.h"

#include <memory>

namespace tarvex
{
// "Curve": a per-voice envelope that plays a drawn curve once from x = 0 to x = 1 over a duration
// (tempo-synced if wanted), started by a note-on or, with "rltrg", by the note-off that follows
// one. Until triggered it rests at the curve's end.
class DataModelCurveModSource final : public DataModelModSourceBase
{
public:
    DataModelCurveModSource (int typeId, const juce::ValueTree& source);

    bool receivesNoteOn() const override { return true; }
    bool receivesNoteOff() const override { return true; }
    bool receivesTempo() const override { return true; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelTimeSource& getDuration() const noexcept { return *duration; }          // "durts", s
    DataModelBool& getReleaseTrigger() const noexcept { return *releaseTrigger; }   // "rltrg"
    DataModelUserCurve& getCurve() const noexcept { return *curve; }                // "usrcurve"
    DataModelGenericModTarget& getDepth() const noexcept { return *depth; }         // "gain", 0..1

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelTimeSource> duration;
    std::unique_ptr<DataModelBool> releaseTrigger;
    std::unique_ptr<DataModelUserCurve> curve;
    std::unique_ptr<DataModelGenericModTarget> depth;
};
} // namespace tarvex
