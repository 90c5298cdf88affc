#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/SourceDisplayHistory.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// The base of the audio followers, "Env Follow" and "Transient": the response curve that bends
// their output, the input they listen to, the pre-filter that narrows what their detector hears
// (whose output can be auditioned) and their display history. One runtime unit serves every voice.
class DataModelAudioFollowerModSource : public DataModelModSourceBase
{
public:
    // Input port 0 listens to the input "inputsrc" selects; the other ports to nothing.
    int getInputConnection (int port) const override;

    DataModelBool* getPreFilterAudition() const override { return preFilterAudition.get(); }

    DataModelInt& getResponseShapeType() const noexcept { return *responseType; }      // "resctpe"
    DataModelFloat& getResponseShape() const noexcept { return *responseShape; }       // "rescshp"
    DataModelInt& getInputSource() const noexcept { return *inputSource; }             // "inputsrc"
    DataModelInt& getPreFilterType() const noexcept { return *preFilterType; }         // "prefilttpe"
    DataModelFloat& getPreFilterFrequency() const noexcept { return *preFilterFrequency; } // "prefiltfreq", Hz

    // One output value per display interval: Env Follow's at the interval's start, Transient's
    // the peak over the interval.
    SourceDisplayHistory history;

protected:
    DataModelAudioFollowerModSource (int typeId, const juce::ValueTree& source);

    // The parameters above, in their order: the response curve, then the input and the pre-filter.
    void addFollowerParameters();

private:
    std::unique_ptr<DataModelInt> responseType;
    std::unique_ptr<DataModelFloat> responseShape;
    std::unique_ptr<DataModelInt> inputSource, preFilterType;
    std::unique_ptr<DataModelBool> preFilterAudition;
    std::unique_ptr<DataModelFloat> preFilterFrequency;
};
} // namespace tarvex
