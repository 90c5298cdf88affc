// A host that switches the mode before every block, on its message thread, while its audio thread
// plays in real time: no crash, no deadlock, finite output, and the last mode plays once it stops.
// One second by default; QUORVANE_MODE_SWITCH_SECONDS asks for longer (e.g. 10).

#include "ProcessorFixtures.h"

#include "processor/ModeSelection.h"
#include "processor/ParameterIds.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace quorvane
{
TEST (ModeSwitchEveryBlockThreads, EveryBlockInAnotherModeStaysFiniteAndSettlesOnTheLast)
{
    const auto* secondsText = std::getenv ("QUORVANE_MODE_SWITCH_SECONDS");
    const auto seconds = secondsText != nullptr ? juce::jmax (1, juce::String (secondsText).getIntValue()) : 1;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    const auto numBlocks = (int) (seconds * sampleRate / blockSize);
    const auto blockDuration = std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate));

    QuorvaneAudioProcessor processor;
    processor.setNonRealtime (false);
    processor.prepareToPlay (sampleRate, blockSize);

    // The audio thread plays its blocks in real time, and on until every mode has been switched to
    // (however few switches a loaded machine's message thread managed meanwhile).
    std::atomic<int> blocksPlayed { 0 }, switches { 0 };
    std::atomic<bool> nonFinite { false }, stopped { false };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, blockSize);
                           juce::MidiBuffer midi;
                           juce::Random random (4);
                           auto due = std::chrono::steady_clock::now();
                           const auto giveUp = due + std::chrono::milliseconds (test::hangGuardMs);
                           for (int block = 0; (block < numBlocks || switches <= 9) && due < giveUp; ++block)
                           {
                               for (int channel = 0; channel < 2; ++channel)
                                   for (int i = 0; i < blockSize; ++i)
                                       buffer.setSample (channel, i, 0.5f * random.nextFloat() - 0.25f);
                               processor.processBlock (buffer, midi);
                               for (int channel = 0; channel < 2; ++channel)
                                   for (int i = 0; i < blockSize; ++i)
                                       if (! std::isfinite (buffer.getSample (channel, i)))
                                           nonFinite = true;
                               blocksPlayed = block + 1;
                               std::this_thread::sleep_until (due += blockDuration);
                           }
                           stopped = true;
                       });

    // A new mode for each block the audio thread has played, as fast as the loads allow.
    for (int seen = 0; ! stopped;)
    {
        if (const auto played = blocksPlayed.load(); played != seen)
        {
            seen = played;
            test::setRaw (processor.getInternalParameters(), ParameterIds::mode, (float) (++switches % 9));
        }
        test::pumpMessages (1);
    }
    audio.join();
    std::cout << "[ switches ] " << switches << " mode switches in " << blocksPlayed << " blocks\n";

    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (switches, 9);
    const auto last = modeFromIndex (switches % 9);
    EXPECT_EQ (processor.getSharedState().loadedBandIndex, last.bandIndex);
    EXPECT_EQ (processor.getSharedState().loadedCharacter, last.character);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    EXPECT_TRUE (test::processUntilPlaying (processor, buffer));
}
} // namespace quorvane
