// Engines whose documents read a sample file, prepare an impulse response and look an OSC
// receiver up are played, then taken down with the module-wide caches as the framework's shutdown
// takes them (every DeletedAtShutdown object, last made first), while the loads, preparations and
// look-ups they asked for are still in flight; many times in a row. Meant for the sanitizers
// (scripts/sanitize, scripts/sanitize thread). A short run by default; QUORVANE_STRESS_SECONDS
// asks for a long one.

#include "engine/units/OneDeviceDocument.h"
#include "engine/units/sources/OscTestSupport.h"

#include "runtime/media/ConvolutionDataCache.h"
#include "support/AudioChecks.h"
#include "support/EnvironmentValue.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>


namespace tarvex::test
{
namespace
{
    using ConvolutionDataManager::ConvolutionDataCache;
    using SampleFileManager::SampleDataCache;

    // Noise files long enough that decoding and preparing them takes a while.
    juce::MemoryBlock noise (int seconds, int seed)
    {
        return makeWav ({ .numChannels = 2,
                          .numFrames = seconds * 48000,
                          .sample = [random = juce::Random (seed)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
    }

    // The main input through an IR Verb to the output, a Sample device beside it, and OSC Sends
    // whose receivers are names for the resolver.
    juce::MemoryBlock mediaDocument (const juce::String& response, const juce::String& sample, const juce::StringArray& oscHosts)
    {
        using oneDevice::placedDevice;
        const auto devices = placedDevice (1000, 0, 0, 1)
                           + placedDevice (8000, 1, 0, 1, node ("sfile", "samplefile", response) + node ("snorm", "bool", "1"))
                           + placedDevice (1100, 2, 0, 1) + placedDevice (10010, 1, 1, 1, node ("spath", "string", sample))
                           + placedDevice (1100, 2, 1, 1);

        juce::String sources;
        for (const auto& host : oscHosts)
            sources += node (elementTag(), "modsource", "11000",
                             node ("name", "string", "OSC " + host) + node ("uuid", "uuid", juce::Uuid().toString())
                                 + node ("rcvip", "string", host) + node ("rcvport", "string", "9")
                                 + node ("oscaddr", "string", "/shutdown"));

        return oneDevice::documentOf (devices, 0, sources);
    }
} // namespace

TEST (MediaShutdownThreads, EnginesAndTheModuleWideCachesGoWhileMediaIsInFlight)
{
    const auto seconds = quorvane::test::environmentValue ("QUORVANE_STRESS_SECONDS", 3);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;

    // "silent.test" is looked up until the end of the test: every later look-up waits behind it.
    const ScriptedResolver resolver;
    const TemporaryFolder folder;
    const juce::StringArray hostChoices { "loopback.test", "unknown.test", "silent.test" };

    int round = 0;
    for (; round < 3 || juce::Time::getMillisecondCounterHiRes() < end; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        juce::Random random (round);

        // New files each round, so that every engine asks for work the caches have not done.
        const auto response = folder.write ("response-" + juce::String (round) + ".wav", noise (1 + random.nextInt (8), round));
        const auto sample = folder.write ("sample-" + juce::String (round) + ".wav", noise (1 + random.nextInt (3), -round));

        // The convolution cache is made first when an IR Verb is built before any file is named.
        if (random.nextBool())
        {
            ASSERT_NE (ConvolutionDataCache::getInstance(), nullptr);
        }

        std::vector<std::unique_ptr<Engine>> engines;
        const int count = 1 + random.nextInt (3);
        for (int e = 0; e < count; ++e)
        {
            juce::StringArray hosts;
            for (int h = random.nextInt (3); h > 0; --h)
                hosts.add (hostChoices[random.nextInt (hostChoices.size())]);

            engines.push_back (std::make_unique<Engine>());
            ASSERT_TRUE (engines.back()->load (mediaDocument (response.getFullPathName(), sample.getFullPathName(), hosts)));
            engines.back()->prepare (48000.0, 256, 2, random.nextInt (4) == 0);
        }

        // Some rounds end before anything was built, some while files load, some later.
        for (int block = random.nextInt (random.nextBool() ? 4 : 40); block > 0; --block)
        {
            for (auto& engine : engines)
                EXPECT_TRUE (quorvane::test::allFinite (engine->block (256, 0.1f)));
            quorvane::test::pumpMessages (0);
        }

        // The framework shuts down after the engines have gone, or while they still exist: a VST3
        // host that lets a processor's component go before its controller has the last instance
        // of the framework's initialiser go first. Their builders are idle then (a build makes
        // the caches it needs again, after a shutdown as before it); their files still load.
        const bool shutDownFirst = random.nextBool();
        if (shutDownFirst)
        {
            for (auto& engine : engines)
                ASSERT_TRUE (engine->renderUntil ([&builder = engine->builder()] (const auto&)
                                                  { return ! (builder.buildRequested.load() || builder.buildRunning.load()); }, 256));
            juce::DeletedAtShutdown::deleteAll();
        }

        while (! engines.empty())
            engines.erase (engines.begin() + random.nextInt ((int) engines.size()));

        if (! shutDownFirst)
        {
            if (random.nextBool())
                quorvane::test::pumpMessages (0);
            juce::DeletedAtShutdown::deleteAll();
        }

        // Nothing made a cache again during or after the shutdown: one made then would be left
        // with its thread running when the module is unloaded.
        ASSERT_EQ (SampleDataCache::getInstanceWithoutCreating(), nullptr) << (shutDownFirst ? "shut down first" : "");
        ASSERT_EQ (ConvolutionDataCache::getInstanceWithoutCreating(), nullptr) << (shutDownFirst ? "shut down first" : "");
    }
    RecordProperty ("rounds", round);
}
} // namespace tarvex::test
