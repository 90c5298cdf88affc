#include "RuntimeAudioBusUnitBase.h"

#include "SynthAudioBus.h"

namespace tarvex
{
RuntimeAudioBusUnitBase::RuntimeAudioBusUnitBase (const juce::String& name, bool shared)
    : sharedAcrossVoices (shared),
      busName (name)
{
    // The bus lives outside the document, so its name value gets an element of its own to hold it.
    auto& nameValue = getNameValue();
    nameValue.createValueTree();
    nameValue.setValue (name);
    nameValue.committedValue = name;
}

//==============================================================================
std::unique_ptr<SynthUnitBase> RuntimeAudioBusUnit::createSynthUnit()
{
    return std::make_unique<SynthAudioBus>();
}

double RuntimeAudioInputBusUnit::getLatencySamples (double) const
{
    return latencySamples;
}

std::unique_ptr<SynthUnitBase> RuntimeAudioInputBusUnit::createSynthUnit()
{
    return std::make_unique<SynthAudioInputBus>();
}

std::unique_ptr<SynthUnitBase> RuntimeAudioOutputBusUnit::createSynthUnit()
{
    return std::make_unique<SynthAudioOutputBus>();
}

//==============================================================================
RuntimeAudioGainBusUnit::RuntimeAudioGainBusUnit (const juce::String& name, bool shared)
    : RuntimeAudioBusUnitBase (name, shared),
      gainTarget (addModTarget (std::make_unique<RuntimeDirectGainModTarget>()))
{
}

RuntimeAudioGainBusUnit::~RuntimeAudioGainBusUnit()
{
    // The runtime units go before the target they were made for.
    resizeRuntimeInstances (0);
}

std::unique_ptr<SynthUnitBase> RuntimeAudioGainBusUnit::createSynthUnit()
{
    return std::make_unique<SynthAudioGainBus>();
}
} // namespace tarvex
