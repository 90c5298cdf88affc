/*
 * Builds Env Follow's parameters in list order. First come its envelope times, gain and offset,
 * and the dB range. Then addFollowerParameters adds the shared response, input and pre-filter set.
 * Last come the quality and dB-mode switches.
 */
#include "DataModelEnvelopeFollowerModSource.h"

#include "units/sources/SynthEnvelopeFollowerModSource.h"

namespace tarvex
{
namespace
{
// Shortens the repeated make_unique<DataModelFloat> calls below; the arguments pass through
// unchanged.
std::unique_ptr<DataModelFloat> makeFloat (const char* key, float defaultValue, float minValue, float maxValue, float interval)
{
    return std::make_unique<DataModelFloat> (key, defaultValue, minValue, maxValue, interval);
}
} // namespace

DataModelEnvelopeFollowerModSource::DataModelEnvelopeFollowerModSource (int typeId, const juce::ValueTree& source)
    : DataModelAudioFollowerModSource (typeId, source)
{
}

void DataModelEnvelopeFollowerModSource::createParameters()
{
    // Times are in seconds, 0 to 10 in 10 µs steps. The defaults are attack 1 ms, hold 0 and
    // release 100 ms.
    attack = addParameter (makeFloat ("atktime", 0.001f, 0.0f, 10.0f, 1e-5f));
    hold = addParameter (makeFloat ("holdTime", 0.0f, 0.0f, 10.0f, 1e-5f));
    release = addParameter (makeFloat ("reltime", 0.1f, 0.0f, 10.0f, 1e-5f));
    // 0 dB by default, from -6 to +48 dB.
    gain = addParameter (makeFloat ("gain", 0.0f, -6.0f, 48.0f, 1e-5f));
    offset = addParameter (makeFloat ("offset", 0.0f, -1.0f, 1.0f, 0.01f));
    // The range defaults to -48..0 dB, and each end may go from -100 to +6 dB.
    dbFrom = addParameter (makeFloat ("dbFrom", -48.0f, -100.0f, 6.0f, 0.01f));
    dbTo = addParameter (makeFloat ("dbTo", 0.0f, -100.0f, 6.0f, 0.01f));
    // The shared follower parameters land between the dB range and the two switches.
    addFollowerParameters();
    // High quality is on and dB mode is off by default.
    highQuality = addParameter (std::make_unique<DataModelBool> ("hqmode", true));
    decibelMode = addParameter (std::make_unique<DataModelBool> ("dbmode", false));
}

std::unique_ptr<SynthUnitBase> DataModelEnvelopeFollowerModSource::createSynthUnit()
{
    return std::make_unique<SynthEnvelopeFollowerModSource> (*this);
}
} // namespace tarvex
