// Offline, a block waits for the files and responses its units asked for, once every unit has
// asked: those of voices that do not sound in the block as well as those that do, so that what the
// engine has had of a file when a block ends never depends on when the file's read ended.

#include "engine/units/OneDeviceDocument.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "runtime/OfflineWait.h"
#include "runtime/media/SampleDataCache.h"
#include "support/MessagePump.h"
#include "support/SampleFileFixtures.h"
#include "units/generators/SynthDebugSampleDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
// A polyphonic document of four voices with a Sample device and an IR Verb, played offline without
// a note, so that no voice sounds: its first block waits until the loader (held until the block has
// asked and waits) has answered every voice's Sample device, and the IR Verb's job has a response
// with every voice's convolvers; each voice's device holds its file when the block ends.
TEST (AwaitedAnswersThreads, AnOfflineBlockWaitsForTheFilesOfVoicesThatDoNotSound)
{
    using SampleFileManager::SampleDataCache;
    using oneDevice::placedDevice;
    const TemporaryFolder folder;
    const auto sample = folder.write ("silent-voices-sample.wav", makeWav ({ .numChannels = 2, .numFrames = 4800 })).getFullPathName();
    const auto response = folder.write ("silent-voices-response.wav", makeWav ({ .numChannels = 2, .numFrames = 4800 })).getFullPathName();

    Engine engine;
    ASSERT_TRUE (engine.load (oneDevice::documentOf (placedDevice (1000, 0, 0, 1) + placedDevice (8000, 1, 0, 1, node ("sfile", "samplefile", response))
                                                         + placedDevice (1100, 2, 0, 1) + placedDevice (10010, 1, 1, 1, node ("spath", "string", sample))
                                                         + placedDevice (1100, 2, 1, 1),
                                                     0, {}, oneDevice::polyphonic)));
    engine.prepare (48000.0, 512, 2, true);

    auto* cache = SampleDataCache::getInstance();
    cache->holdLoaderForTests (true);
    std::atomic<bool> done { false };
    std::thread audio ([&] { engine.block (512, 0.0f); done = true; });
    // The IR Verb's job asks the cache for its file once the block has asked for the response.
    EXPECT_TRUE (quorvane::test::waitUntil ([&] { return done.load() || (OfflineWait::getNumWaiting() > 0 && cache->find (response) != nullptr); }));
    EXPECT_FALSE (done.load()) << "the block did not wait";
    cache->holdLoaderForTests (false);
    audio.join();

    const auto& devices = engine.holder->dataModel->getDevices();
    for (int i = 0; i < devices.getNumElements(); ++i)
    {
        if (const auto* player = dynamic_cast<DataModelDebugSampleDevice*> (devices.getElement (i)))
        {
            for (int voice = 0; voice < oneDevice::polyphonic.polyphony; ++voice)
            {
                SCOPED_TRACE (voice);
                const auto* unit = dynamic_cast<const SynthDebugSampleDevice*> (player->getRuntimeInstance (voice));
                ASSERT_NE (unit, nullptr);
                ASSERT_NE (unit->getSample(), nullptr);
                EXPECT_EQ (unit->getSample()->getState(), SampleFileManager::loaded);
            }
        }
        else if (const auto* verb = dynamic_cast<DataModelConvolutionDevice*> (devices.getElement (i)))
        {
            auto& job = *verb->getJob();
            EXPECT_EQ (job.getState(), ConvolutionDataManager::ready);
            for (int voice = 0; voice < oneDevice::polyphonic.polyphony; ++voice)
                EXPECT_NE (job.getReadySet (voice), nullptr) << voice;
        }
    }
    EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsExpired (engine.holder) + tarvexlib::TarvexCore::getOfflineWaitsUnanswered (engine.holder), 0);
}
} // namespace tarvex::test
