#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/SourceDisplayHistory.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// "Transient": how far the level of an audio input jumps above its recent level, as modulation.
// An optional pre-filter narrows what the detector hears, and its output can be auditioned. One
// runtime unit serves every voice.
class DataModelTransientFollowerModSource final : public DataModelModSourceBase
{
public:
    DataModelTransientFollowerModSource (int typeId, const juce::ValueTree& source);

    // Input port 0 listens to the input "inputsrc" selects; the other ports to nothing.
    int getInputConnection (int port) const override;

    DataModelBool* getPreFilterAudition() const override { return preFilterAudition.get(); }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFloat& getAttack() const noexcept { return *attack; }                // "atktime", s
    DataModelFloat& getGain() const noexcept { return *gain; }                    // "gain", dB
    DataModelFloat& getOffset() const noexcept { return *offset; }                // "offset"
    DataModelInt& getResponseShapeType() const noexcept { return *responseType; } // "resctpe"
    DataModelFloat& getResponseShape() const noexcept { return *responseShape; }  // "rescshp"
    DataModelInt& getInputSource() const noexcept { return *inputSource; }        // "inputsrc"
    DataModelInt& getPreFilterType() const noexcept { return *preFilterType; }    // "prefilttpe"
    DataModelFloat& getPreFilterFrequency() const noexcept { return *preFilterFrequency; } // "prefiltfreq", Hz

    // The peak output of each display interval.
    SourceDisplayHistory history;

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFloat> attack, gain, offset;
    std::unique_ptr<DataModelInt> responseType;
    std::unique_ptr<DataModelFloat> responseShape;
    std::unique_ptr<DataModelInt> inputSource, preFilterType;
    std::unique_ptr<DataModelBool> preFilterAudition;
    std::unique_ptr<DataModelFloat> preFilterFrequency;
};
} // namespace tarvex
