#include "CatalogueFixtures.h"

#include "runtime/SynthDeviceBase.h"
#include "runtime/SynthModSourceBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
// Runtime units publish meters, output values and target displays once per block on the audio
// thread while the editor reads (and lowers) them on the message thread, without locks.
TEST (PublishedValuesThreads, EditorsReadWhatTheAudioThreadPublishes)
{
    FixtureDevice device (3100, emptyTree());
    FixtureModSource source (300, emptyTree());
    SynthDeviceBase runtimeDevice (device, device.portMeters);
    SynthModSourceBase runtimeSource (source, source.outputValue);

    constexpr int blocks = 20000;
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        for (int block = 1; block <= blocks; ++block)
        {
            const float level = (float) block / blocks;
            runtimeDevice.outputPeaks[1] = level;
            runtimeDevice.publish();
            runtimeSource.modulationOutputs[0] = level;
            runtimeSource.publish();
            device.mix->displayValue = level;
        }

        done = true;
    });

    float seen = 0.0f;

    while (! done)
        seen = std::max ({ seen, device.portMeters.takeOutputPeak (1), source.outputValue.get(), device.mix->displayValue.get() });

    audio.join();

    EXPECT_LE (seen, 1.0f);
    EXPECT_EQ (source.outputValue, 1.0f);
    EXPECT_EQ (device.mix->displayValue, 1.0f);
}
} // namespace tarvex::test
