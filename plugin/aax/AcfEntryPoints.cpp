/*
 * Exposes the plug-in processor to a host through seven C entry points. ACFStartup brings up the
 * JUCE GUI layer once; ACFRegisterPlugin then builds a temporary processor and fills the single
 * static description with its names, codes, accepted mono/stereo stem formats and up to 32
 * parameters. ACFRegisterComponent and ACFGetClassFactory hand out that description and a
 * create/destroy pair, and both refuse while no stem format is listed, so registration must come
 * first. createInstance and destroyInstance keep a live count that ACFShutdown and ACFCanUnloadNow
 * check before letting the module go.
 */
#include "AcfEntryPoints.h"

#include "processor/PluginDescriptor.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <atomic>

namespace
{
constexpr std::uint64_t standInInterfaceVersion = 1;

// Set by ACFStartup and cleared by ACFShutdown; every entry point except startup, ACFCanUnloadNow
// and ACFGetSDKVersion answers acfNotStarted while it is false.
bool started = false;
// Raised only after a processor has been made and has accepted its layout, lowered for each
// non-null instance destroyed.
std::atomic<int> liveInstances { 0 };
// The one description; each registration rewrites it in place, and every description pointer given
// to the host points here.
AcfEffectDescription description {};

template <size_t N>
void copyText (char (&destination)[N], const juce::String& text)
{
    // copyToUTF8 writes at most N bytes including the terminator, so longer text is cut to fit the
    // fixed array.
    text.copyToUTF8 (destination, N);
}

// "Qv" followed by the channel counts as digits: one ID per stem format.
std::uint32_t pluginIdFor (int inputChannels, int outputChannels)
{
    // Keeps the top 16 bits of the plug-in code and puts the channel counts as ASCII digits in the
    // low two bytes: stereo in, mono out gives 0x32 then 0x31. Only counts 0 to 9 stay one digit.
    return (quorvane::PluginDescriptor::pluginCode & 0xffff0000u) | (std::uint32_t ('0' + inputChannels) << 8)
         | std::uint32_t ('0' + outputChannels);
}

void describe (const juce::AudioProcessor& processor)
{
    namespace descriptor = quorvane::PluginDescriptor;
    // Reset first so the stem format and parameter counts start at zero and a repeated
    // registration does not append to the last one's lists.
    description = {};
    copyText (description.name, processor.getName());
    copyText (description.manufacturerName, descriptor::manufacturerName);
    description.manufacturerId = descriptor::manufacturerCode;
    description.productId = descriptor::pluginCode;
    description.category = acfCategoryDynamics;
    description.packageVersion = descriptor::versionCode;
    description.acceptsMidi = processor.acceptsMidi();
    description.producesMidi = processor.producesMidi();
    description.hasEditor = processor.hasEditor();
    description.tailSeconds = processor.getTailLengthSeconds();

    // Every mono/stereo pairing the processor accepts becomes a stem format.
    for (const auto inputChannels : { 1, 2 })
        for (const auto outputChannels : { 1, 2 })
        {
            // At most four pairings are tried, one per stemFormats slot, so numStemFormats cannot
            // run past the array.
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
            layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputChannels));
            if (processor.checkBusesLayoutSupported (layout))
                description.stemFormats[description.numStemFormats++] = { inputChannels, outputChannels,
                                                                          pluginIdFor (inputChannels, outputChannels) };
        }

    for (auto* parameter : processor.getParameters())
    {
        // Parameters beyond the 32 slots are left out.
        if (description.numParameters == (int) std::size (description.parameters))
            break;
        auto& info = description.parameters[description.numParameters++];
        // A parameter without an ID keeps the empty id left by the reset above.
        if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            copyText (info.id, withId->getParameterID());
        // The length limit of 63 leaves room for the terminator in the 64-byte field.
        copyText (info.name, parameter->getName ((int) sizeof (info.name) - 1));
        info.automatable = parameter->isAutomatable();
        info.numSteps = parameter->getNumSteps();
        info.defaultValue = parameter->getDefaultValue();
    }
}

const AcfStemFormat* findStemFormat (std::uint32_t pluginId)
{
    // A linear search; before any registration numStemFormats is 0, so every ID is unknown.
    for (int i = 0; i < description.numStemFormats; ++i)
        if (description.stemFormats[i].pluginId == pluginId)
            return &description.stemFormats[i];
    return nullptr;
}

void* createInstance (std::uint32_t pluginId)
{
    const auto* format = findStemFormat (pluginId);
    if (format == nullptr)
        return nullptr;

    // Set just before construction so the processor sees itself as AAX, then set back so
    // processors made elsewhere do not inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    auto processor = std::make_unique<quorvane::QuorvaneAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (format->inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (format->outputChannels));
    // A rejected layout lets the unique_ptr delete the processor and leaves the live count
    // unchanged.
    if (! processor->setBusesLayout (layout))
        return nullptr;

    ++liveInstances;
    // Ownership passes to the host, which must give the pointer back through destroyInstance.
    return processor.release();
}

void destroyInstance (void* instance)
{
    if (instance == nullptr)
        return;
    // Re-wrapped as the concrete type so deletion runs the processor's own destructor.
    std::unique_ptr<quorvane::QuorvaneAudioProcessor> processor (static_cast<quorvane::QuorvaneAudioProcessor*> (instance));
    processor.reset();
    --liveInstances;
}
} // namespace

// C linkage and default visibility let the host find each entry point by its unmangled name.
#define ACF_EXPORT extern "C" __attribute__ ((visibility ("default")))

ACF_EXPORT AcfResult ACFStartup (void*)
{
    // Repeated startups are harmless: JUCE is initialised only on the first.
    if (! started)
    {
        juce::initialiseJuce_GUI();
        started = true;
    }
    return acfOk;
}

ACF_EXPORT AcfResult ACFShutdown (void*)
{
    if (! started)
        return acfNotStarted;
    // Shutdown is refused while instances live, leaving JUCE running for them.
    if (liveInstances > 0)
        return acfInstancesAlive;
    juce::shutdownJuce_GUI();
    started = false;
    return acfOk;
}

// The describe step: a temporary processor, read and destroyed at once.
ACF_EXPORT AcfResult ACFRegisterPlugin (void*, const AcfEffectDescription** result)
{
    if (! started)
        return acfNotStarted;
    if (result == nullptr)
        return acfFailed;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    {
        // Scoped so the temporary is destroyed before the wrapper type is reset; the description
        // it filled outlives it because it is static.
        const quorvane::QuorvaneAudioProcessor temporary;
        describe (temporary);
    }
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    *result = &description;
    return acfOk;
}

// The module has one component: the effect described above.
ACF_EXPORT AcfResult ACFRegisterComponent (void*, std::uint32_t index, const AcfEffectDescription** component)
{
    if (! started)
        return acfNotStarted;
    // Index 0 is the only component, and it is refused until a registration has listed at least
    // one stem format.
    if (component == nullptr || index != 0 || description.numStemFormats == 0)
        return acfNoSuchComponent;
    *component = &description;
    return acfOk;
}

ACF_EXPORT AcfResult ACFGetClassFactory (void*, std::uint32_t pluginId, AcfProcessorFactory* factory)
{
    if (! started)
        return acfNotStarted;
    if (factory == nullptr || findStemFormat (pluginId) == nullptr)
        return acfNoSuchComponent;
    *factory = { createInstance, destroyInstance };
    return acfOk;
}

ACF_EXPORT AcfResult ACFCanUnloadNow (void*)
{
    // Answers without checking started, so it works before startup and after shutdown.
    return liveInstances > 0 ? acfInstancesAlive : acfOk;
}

ACF_EXPORT AcfResult ACFGetSDKVersion (std::uint64_t* version)
{
    if (version == nullptr)
        return acfFailed;
    *version = standInInterfaceVersion;
    return acfOk;
}
