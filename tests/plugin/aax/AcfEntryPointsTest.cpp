/*
 * Loads the built module through juce::DynamicLibrary, resolves its seven exported entry points by
 * name and drives them in the order a host would: registration before startup, startup and the SDK
 * version, plugin registration, component lookup, the class factory and an instance's lifetime,
 * then shutdown. The single test compares the effect description that registration fills in with
 * the processor's own values: name, identifiers, category, package version, MIDI and editor flags,
 * tail, two stem formats and twelve parameters. While a created instance exists, both unload and
 * shutdown must report acfInstancesAlive.
 */
#include "aax/AcfEntryPoints.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace quorvane
{
namespace
{
    // The stand-in module, loaded as an AAX host would, with its seven entry points.
    struct AcfModule
    {
        // Declared before the function members, because members are initialised in declaration
        // order and every find call needs the library already open.
        juce::DynamicLibrary library { QUORVANE_AAX_STANDIN_FILE };

        template <typename Function>
        Function find (const char* name)
        {
            // getFunction gives null for a symbol the module does not export, so a missing entry
            // point shows up as a null member, which the test asserts before any call.
            return reinterpret_cast<Function> (library.getFunction (name));
        }

        AcfStartupFunction startup = find<AcfStartupFunction> ("ACFStartup");
        AcfShutdownFunction shutdown = find<AcfShutdownFunction> ("ACFShutdown");
        AcfRegisterPluginFunction registerPlugin = find<AcfRegisterPluginFunction> ("ACFRegisterPlugin");
        AcfRegisterComponentFunction registerComponent = find<AcfRegisterComponentFunction> ("ACFRegisterComponent");
        AcfGetClassFactoryFunction getClassFactory = find<AcfGetClassFactoryFunction> ("ACFGetClassFactory");
        AcfCanUnloadNowFunction canUnloadNow = find<AcfCanUnloadNowFunction> ("ACFCanUnloadNow");
        AcfGetSdkVersionFunction getSdkVersion = find<AcfGetSdkVersionFunction> ("ACFGetSDKVersion");
    };
} // namespace

TEST (AcfEntryPoints, DescribeStepReportsTheProcessorsDescriptorValues)
{
    AcfModule module;
    // A null handle means the file did not load; the message names the path that failed.
    ASSERT_NE (module.library.getNativeHandle(), nullptr) << QUORVANE_AAX_STANDIN_FILE;
    for (auto* entry : { (void*) module.startup, (void*) module.shutdown, (void*) module.registerPlugin, (void*) module.registerComponent,
                         (void*) module.getClassFactory, (void*) module.canUnloadNow, (void*) module.getSdkVersion })
        ASSERT_NE (entry, nullptr);

    const AcfEffectDescription* description = nullptr;
    // Registering before startup is refused with acfNotStarted and must not fill in the
    // description.
    EXPECT_EQ (module.registerPlugin (nullptr, &description), acfNotStarted);

    ASSERT_EQ (module.startup (nullptr), acfOk);
    std::uint64_t version = 0;
    EXPECT_EQ (module.getSdkVersion (&version), acfOk);
    EXPECT_GT (version, 0u);

    ASSERT_EQ (module.registerPlugin (nullptr, &description), acfOk);
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (module.canUnloadNow (nullptr), acfOk); // the temporary processor is gone

    EXPECT_STREQ (description->name, "Quorvane");
    EXPECT_EQ (description->manufacturerId, 0x4772616bu); // "Grak"
    EXPECT_EQ (description->productId, 0x5176726eu);      // "Qvrn"
    EXPECT_EQ (description->category, (std::uint32_t) acfCategoryDynamics);
    EXPECT_EQ (description->packageVersion, 0x10200u);
    EXPECT_FALSE (description->acceptsMidi);
    EXPECT_FALSE (description->producesMidi);
    EXPECT_TRUE (description->hasEditor);
    EXPECT_EQ (description->tailSeconds, 0.0);

    // One mono format (1 in, 1 out) and one stereo format (2 in, 2 out), each with its own plugin
    // id, which getClassFactory and create take below.
    ASSERT_EQ (description->numStemFormats, 2);
    EXPECT_EQ (description->stemFormats[0].inputChannels, 1);
    EXPECT_EQ (description->stemFormats[0].outputChannels, 1);
    EXPECT_EQ (description->stemFormats[1].inputChannels, 2);
    EXPECT_EQ (description->stemFormats[1].outputChannels, 2);
    EXPECT_NE (description->stemFormats[0].pluginId, description->stemFormats[1].pluginId);

    const char* const ids[] = { "pb1push", "pb2push", "pb3push", "pb12xf", "pb23xf", "pingain",
                                "pdenoise", "pclipper", "poutgain", "pdrygain", "penable", "poperation" };
    ASSERT_EQ (description->numParameters, 12);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_STREQ (description->parameters[i].id, ids[i]);
        // i != 11 makes indices 0 to 10 automatable and only the last, "poperation", not.
        EXPECT_EQ (description->parameters[i].automatable != 0, i != 11) << ids[i];
    }
    EXPECT_STREQ (description->parameters[11].name, "Mode");
    EXPECT_EQ (description->parameters[11].numSteps, 9);

    const AcfEffectDescription* component = nullptr;
    // Component index 0 returns the same description pointer that registerPlugin gave; index 1 is
    // past the only component.
    EXPECT_EQ (module.registerComponent (nullptr, 0, &component), acfOk);
    EXPECT_EQ (component, description);
    EXPECT_EQ (module.registerComponent (nullptr, 1, &component), acfNoSuchComponent);

    // Instances for each stem format; the module cannot unload while one lives.
    AcfProcessorFactory factory {};
    // An id that matches neither stem format gets no factory.
    EXPECT_EQ (module.getClassFactory (nullptr, 0x12345678u, &factory), acfNoSuchComponent);
    ASSERT_EQ (module.getClassFactory (nullptr, description->stemFormats[1].pluginId, &factory), acfOk);
    auto* instance = factory.create (description->stemFormats[1].pluginId);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (module.canUnloadNow (nullptr), acfInstancesAlive);
    // Shutdown is refused while the instance lives, so the final shutdown can only succeed after
    // destroy.
    EXPECT_EQ (module.shutdown (nullptr), acfInstancesAlive);
    factory.destroy (instance);
    EXPECT_EQ (module.canUnloadNow (nullptr), acfOk);

    EXPECT_EQ (module.shutdown (nullptr), acfOk);
}
} // namespace quorvane
