/*
 * Creates the transient follower's attack, gain and offset parameters, then the parameters shared
 * by the audio followers, and builds its runtime unit.
 */
#include "DataModelTransientFollowerModSource.h"

#include "units/sources/SynthTransientFollowerModSource.h"

namespace tarvex
{
DataModelTransientFollowerModSource::DataModelTransientFollowerModSource (int typeId, const juce::ValueTree& source)
    : DataModelAudioFollowerModSource (typeId, source)
{
}

void DataModelTransientFollowerModSource::createParameters()
{
    // Attack defaults to its minimum of 1 ms and can reach 1 s, in steps of 10 µs.
    attack = addParameter (std::make_unique<DataModelFloat> ("atktime", 0.001f, 0.001f, 1.0f, 1e-5f));
    // Gain in dB runs from -6 to +48, with 0 as the default.
    gain = addParameter (std::make_unique<DataModelFloat> ("gain", 0.0f, -6.0f, 48.0f, 0.01f));
    offset = addParameter (std::make_unique<DataModelFloat> ("offset", 0.0f, -1.0f, 1.0f, 0.01f));
    // The shared follower parameters are added after this source's own three.
    addFollowerParameters();
}

std::unique_ptr<SynthUnitBase> DataModelTransientFollowerModSource::createSynthUnit()
{
    return std::make_unique<SynthTransientFollowerModSource> (*this);
}
} // namespace tarvex
