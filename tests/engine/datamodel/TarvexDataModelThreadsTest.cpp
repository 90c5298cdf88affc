#include "TarvexDocumentFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
// Loads and setting changes on the writing thread while the audio thread runs its value passes:
// each load is taken over by some pass, and the last one leaves nothing pending.
TEST (TarvexDataModelThreads, LoadsAreTakenOverByTheAudioThreadsValuePass)
{
    AttachedDocument doc;
    auto& document = doc.document;

    std::atomic<bool> stop { false };
    std::atomic<int> resets { 0 };
    std::atomic<int> unknownGains { 0 };

    // The audio thread only ever sees the gain of some limiter setting.
    const auto isLimiterGain = [] (float gain)
    {
        for (int setting = 0; setting < TarvexDataModel::numLimiterSettings; ++setting)
            if (gain == TarvexDataModel::limiterGainFor (setting))
                return true;

        return false;
    };

    std::thread audio ([&]
    {
        while (! stop.load())
        {
            document.engineSilenced = true;

            if (document.commitChanges (false) && document.resetAfterReload)
                resets.fetch_add (1);

            if (! isLimiterGain (document.limiterGain))
                unknownGains.fetch_add (1);
            std::this_thread::yield();
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        document.attachToTree (doc.documentTree, -1);
        document.getLimiter().setValue (i % TarvexDataModel::numLimiterSettings);
    }

    stop.store (true);
    audio.join();

    document.commitChanges (true);
    EXPECT_FALSE (document.reloadPending.load());
    EXPECT_FALSE (document.reloadNeedsReset.load());
    EXPECT_GE (resets.load() + (document.resetAfterReload ? 1 : 0), 1);
    EXPECT_EQ (document.limiterGain, TarvexDataModel::limiterGainFor (199 % TarvexDataModel::numLimiterSettings));
    EXPECT_EQ (unknownGains.load(), 0);
}
} // namespace tarvex::test
