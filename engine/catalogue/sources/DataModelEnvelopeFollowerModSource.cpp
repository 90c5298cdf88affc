#include "DataModelEnvelopeFollowerModSource.h"

#include "catalogue/CurveShapeText.h"
#include "catalogue/FollowerParameters.h"
#include "units/sources/SynthEnvelopeFollowerModSource.h"

namespace tarvex
{
namespace
{
std::unique_ptr<DataModelFloat> makeFloat (const char* key, float defaultValue, float minValue, float maxValue, float interval)
{
    return std::make_unique<DataModelFloat> (key, defaultValue, minValue, maxValue, interval);
}

template <typename Value>
std::unique_ptr<Value> gated (std::unique_ptr<Value> value, int gate)
{
    value->addCommitGate (gate);
    return value;
}
} // namespace

DataModelEnvelopeFollowerModSource::DataModelEnvelopeFollowerModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelEnvelopeFollowerModSource::createParameters()
{
    attack = addParameter (makeFloat ("atktime", 0.001f, 0.0f, 10.0f, 1e-5f));
    hold = addParameter (makeFloat ("holdTime", 0.0f, 0.0f, 10.0f, 1e-5f));
    release = addParameter (makeFloat ("reltime", 0.1f, 0.0f, 10.0f, 1e-5f));
    gain = addParameter (makeFloat ("gain", 0.0f, -6.0f, 48.0f, 1e-5f));
    offset = addParameter (makeFloat ("offset", 0.0f, -1.0f, 1.0f, 0.01f));
    dbFrom = addParameter (makeFloat ("dbFrom", -48.0f, -100.0f, 6.0f, 0.01f));
    dbTo = addParameter (makeFloat ("dbTo", 0.0f, -100.0f, 6.0f, 0.01f));
    responseType = addParameter (std::make_unique<DataModelInt> ("resctpe", 0, 0, 5, 1, curveShapeToText));
    responseShape = addParameter (makeFloat ("rescshp", 0.5f, 0.0f, 1.0f, 0.01f));
    inputSource = addParameter (gated (FollowerParameters::createInputSource(), CommitGate::auditionInactive));
    preFilterType = addParameter (FollowerParameters::createPreFilterType());
    preFilterAudition = addParameter (FollowerParameters::createPreFilterAudition());
    preFilterFrequency = addParameter (makeFloat ("prefiltfreq", 500.0f, 20.0f, 16000.0f, 1.0f));
    highQuality = addParameter (std::make_unique<DataModelBool> ("hqmode", true));
    decibelMode = addParameter (std::make_unique<DataModelBool> ("dbmode", false));
}

int DataModelEnvelopeFollowerModSource::getInputConnection (int port) const
{
    return port == 0 ? FollowerParameters::inputConnection (*inputSource) : PortConnection::none;
}

std::unique_ptr<SynthUnitBase> DataModelEnvelopeFollowerModSource::createSynthUnit()
{
    return std::make_unique<SynthEnvelopeFollowerModSource> (*this);
}
} // namespace tarvex
