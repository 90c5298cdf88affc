#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/SourceDisplayHistory.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// "Env Follow": the level of an audio input as modulation, either as gain and offset or mapped
// through a dB range, shaped by a response curve. An optional pre-filter narrows what the detector
// hears, and its output can be auditioned. One runtime unit serves every voice.
class DataModelEnvelopeFollowerModSource final : public DataModelModSourceBase
{
public:
    DataModelEnvelopeFollowerModSource (int typeId, const juce::ValueTree& source);

    // Input port 0 listens to the input "inputsrc" selects; the other ports to nothing.
    int getInputConnection (int port) const override;

    DataModelBool* getPreFilterAudition() const override { return preFilterAudition.get(); }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFloat& getAttack() const noexcept { return *attack; }             // "atktime", s
    DataModelFloat& getHold() const noexcept { return *hold; }                 // "holdTime", s
    DataModelFloat& getRelease() const noexcept { return *release; }           // "reltime", s
    DataModelFloat& getGain() const noexcept { return *gain; }                 // "gain", dB
    DataModelFloat& getOffset() const noexcept { return *offset; }             // "offset"
    DataModelFloat& getRangeFrom() const noexcept { return *dbFrom; }          // "dbFrom", dB
    DataModelFloat& getRangeTo() const noexcept { return *dbTo; }              // "dbTo", dB
    DataModelInt& getResponseShapeType() const noexcept { return *responseType; } // "resctpe"
    DataModelFloat& getResponseShape() const noexcept { return *responseShape; }  // "rescshp"
    DataModelInt& getInputSource() const noexcept { return *inputSource; }     // "inputsrc"
    DataModelInt& getPreFilterType() const noexcept { return *preFilterType; } // "prefilttpe"
    DataModelFloat& getPreFilterFrequency() const noexcept { return *preFilterFrequency; } // "prefiltfreq", Hz
    DataModelBool& getHighQuality() const noexcept { return *highQuality; }    // "hqmode"
    DataModelBool& getDecibelMode() const noexcept { return *decibelMode; }    // "dbmode"

    // The output at each display interval.
    SourceDisplayHistory history;

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFloat> attack, hold, release, gain, offset, dbFrom, dbTo;
    std::unique_ptr<DataModelInt> responseType;
    std::unique_ptr<DataModelFloat> responseShape;
    std::unique_ptr<DataModelInt> inputSource, preFilterType;
    std::unique_ptr<DataModelBool> preFilterAudition;
    std::unique_ptr<DataModelFloat> preFilterFrequency;
    std::unique_ptr<DataModelBool> highQuality, decibelMode;
};
} // namespace tarvex
