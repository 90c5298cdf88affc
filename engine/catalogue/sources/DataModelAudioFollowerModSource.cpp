/*
 * Adds the parameters that the audio followers share and maps their single input port. Each
 * subclass calls addFollowerParameters from its own createParameters, so these parameters sit in
 * that subclass's list wherever the call falls. getInputConnection resolves port 0 from the
 * "inputsrc" value through FollowerParameters.
 */
#include "DataModelAudioFollowerModSource.h"

#include "catalogue/CurveShapeText.h"
#include "catalogue/FollowerParameters.h"
#include "datamodel/PortConnection.h"

namespace tarvex
{
DataModelAudioFollowerModSource::DataModelAudioFollowerModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelAudioFollowerModSource::addFollowerParameters()
{
    // Range 0..5 in steps of 1, labelled by curveShapeToText. This is the same key and range the
    // Change source uses for its response curve.
    responseType = addParameter (std::make_unique<DataModelInt> ("resctpe", 0, 0, 5, 1, curveShapeToText));
    responseShape = addParameter (std::make_unique<DataModelFloat> ("rescshp", 0.5f, 0.0f, 1.0f, 0.01f));

    auto input = FollowerParameters::createInputSource();
    // The gate goes on while this function still owns the parameter through input. After the
    // std::move below, input is empty and only inputSource reaches the parameter.
    input->addCommitGate (CommitGate::auditionInactive);
    inputSource = addParameter (std::move (input));

    preFilterType = addParameter (FollowerParameters::createPreFilterType());
    preFilterAudition = addParameter (FollowerParameters::createPreFilterAudition());
    // From 20 Hz to 16 kHz in 1 Hz steps, with a default of 500 Hz.
    preFilterFrequency = addParameter (std::make_unique<DataModelFloat> ("prefiltfreq", 500.0f, 20.0f, 16000.0f, 1.0f));
}

int DataModelAudioFollowerModSource::getInputConnection (int port) const
{
    // Any port other than 0, negative ones included, gives PortConnection::none.
    return port == 0 ? FollowerParameters::inputConnection (*inputSource) : PortConnection::none;
}
} // namespace tarvex
