#include "DataModelTransientFollowerModSource.h"

#include "catalogue/CurveShapeText.h"
#include "catalogue/FollowerParameters.h"
#include "units/sources/SynthTransientFollowerModSource.h"

namespace tarvex
{
DataModelTransientFollowerModSource::DataModelTransientFollowerModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelTransientFollowerModSource::createParameters()
{
    attack = addParameter (std::make_unique<DataModelFloat> ("atktime", 0.001f, 0.001f, 1.0f, 1e-5f));
    gain = addParameter (std::make_unique<DataModelFloat> ("gain", 0.0f, -6.0f, 48.0f, 0.01f));
    offset = addParameter (std::make_unique<DataModelFloat> ("offset", 0.0f, -1.0f, 1.0f, 0.01f));
    responseType = addParameter (std::make_unique<DataModelInt> ("resctpe", 0, 0, 5, 1, curveShapeToText));
    responseShape = addParameter (std::make_unique<DataModelFloat> ("rescshp", 0.5f, 0.0f, 1.0f, 0.01f));

    auto input = FollowerParameters::createInputSource();
    input->addCommitGate (CommitGate::auditionInactive);
    inputSource = addParameter (std::move (input));

    preFilterType = addParameter (FollowerParameters::createPreFilterType());
    preFilterAudition = addParameter (FollowerParameters::createPreFilterAudition());
    preFilterFrequency = addParameter (std::make_unique<DataModelFloat> ("prefiltfreq", 500.0f, 20.0f, 16000.0f, 1.0f));
}

int DataModelTransientFollowerModSource::getInputConnection (int port) const
{
    return port == 0 ? FollowerParameters::inputConnection (*inputSource) : PortConnection::none;
}

std::unique_ptr<SynthUnitBase> DataModelTransientFollowerModSource::createSynthUnit()
{
    return std::make_unique<SynthTransientFollowerModSource> (*this);
}
} // namespace tarvex
