#pragma once

// The entry points of the AAX stand-in module. The AAX SDK cannot be used here, so this module
// exercises the AAX path with an interface of our own: the seven entry points an AAX host looks
// up in a module, with plain C structures in place of the SDK's interfaces. The describe step
// builds a temporary processor, reads what hosts are told from it and destroys it at once, as the
// real describe step does.

#include <cstdint>

extern "C"
{
    using AcfResult = std::int32_t;

    enum : AcfResult
    {
        acfOk = 0,
        acfFailed = -1,
        acfNoSuchComponent = -2,
        acfNotStarted = -3,
        acfInstancesAlive = -4
    };

    // The AAX category bit of a dynamics processor.
    enum : std::uint32_t
    {
        acfCategoryDynamics = 0x00000002
    };

    // One accepted channel configuration and the plug-in ID the host knows it by.
    struct AcfStemFormat
    {
        std::int32_t inputChannels;
        std::int32_t outputChannels;
        std::uint32_t pluginId;
    };

    struct AcfParameterInfo
    {
        char id[32];
        char name[64];
        std::int32_t automatable;
        std::int32_t numSteps;
        float defaultValue; // normalised
    };

    struct AcfEffectDescription
    {
        char name[64];
        char manufacturerName[64];
        std::uint32_t manufacturerId;
        std::uint32_t productId;
        std::uint32_t category;
        std::uint32_t packageVersion;
        std::int32_t acceptsMidi;
        std::int32_t producesMidi;
        std::int32_t hasEditor;
        double tailSeconds;
        std::int32_t numStemFormats;
        AcfStemFormat stemFormats[4];
        std::int32_t numParameters;
        AcfParameterInfo parameters[32];
    };

    // Makes processor instances for one stem format.
    struct AcfProcessorFactory
    {
        void* (*create) (std::uint32_t pluginId); // null for an unknown plug-in ID
        void (*destroy) (void* instance);
    };

    using AcfStartupFunction = AcfResult (*) (void* host);
    using AcfShutdownFunction = AcfResult (*) (void* host);
    using AcfRegisterPluginFunction = AcfResult (*) (void* host, const AcfEffectDescription** description);
    using AcfRegisterComponentFunction = AcfResult (*) (void* host, std::uint32_t index, const AcfEffectDescription** component);
    using AcfGetClassFactoryFunction = AcfResult (*) (void* host, std::uint32_t pluginId, AcfProcessorFactory* factory);
    using AcfCanUnloadNowFunction = AcfResult (*) (void* host);
    using AcfGetSdkVersionFunction = AcfResult (*) (std::uint64_t* version);
}
