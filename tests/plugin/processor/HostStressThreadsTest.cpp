// A host at its worst: parameters automated, modes switched and states restored from their own
// threads while the audio thread plays in real time. Meant for TSan (scripts/sanitize thread).
// A short run by default; QUORVANE_STRESS_SECONDS and QUORVANE_STRESS_RUNS ask for long ones.

#include "ProcessorFixtures.h"

#include "support/EnvironmentValue.h"

#include "processor/ModeSelection.h"
#include "processor/ParameterIds.h"

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{
    namespace ids = ParameterIds;

    // Builds one processor in real-time mode, plays it on an audio thread and drives it from three
    // other threads at once for the given number of seconds. It then stops those three, applies
    // one last settings chunk while audio still plays, and checks that this chunk is what the
    // processor holds and that it still plays.
    void runStress (int seconds)
    {
        QuorvaneAudioProcessor processor;
        // Real-time mode, unlike the prepareOffline fixture the other tests use, so the processor
        // runs under the same conditions it has during live playback.
        processor.setNonRealtime (false);
        processor.prepareToPlay (48000.0, 256);

        // Whole states of other instances, for the restoring thread.
        std::vector<juce::MemoryBlock> savedStates;
        // Mode steps 0, 2, 4, 6 and 8 give five saved states. Push is 0.1 × mode, so 0, 0.2, 0.4,
        // 0.6 and 0.8, and each state differs from the others in both values.
        for (int mode = 0; mode < 9; mode += 2)
        {
            QuorvaneAudioProcessor other;
            test::setRaw (other.getInternalParameters(), ids::mode, (float) mode);
            test::setRaw (other.getHostParameters(), ids::band1Push, 0.1f * (float) mode);
            savedStates.emplace_back();
            other.getStateInformation (savedStates.back());
        }

        // There are two flags because the audio thread must outlive the other three: the final
        // chunk is applied and its messages pumped while audio still plays, and only then does
        // audio stop.
        std::atomic<bool> stop { false };
        std::atomic<bool> stopAudio { false };
        std::thread audio ([&]
                           {
                               juce::AudioBuffer<float> buffer (2, 256);
                               juce::MidiBuffer midi;
                               juce::Random random (1);
                               // A block of 256 samples at 48 kHz lasts 5.333 ms, so the 5333 µs
                               // sleep paces the blocks at about real time. The input is noise in
                               // [-0.25, 0.25), and processBlock overwrites the buffer in place,
                               // so it is refilled every block.
                               while (! stopAudio)
                               {
                                   for (int channel = 0; channel < 2; ++channel)
                                       for (int i = 0; i < 256; ++i)
                                           buffer.setSample (channel, i, 0.5f * random.nextFloat() - 0.25f);
                                   processor.processBlock (buffer, midi);
                                   std::this_thread::sleep_for (std::chrono::microseconds (5333));
                               }
                           });
        std::thread automation ([&]
                                {
                                    juce::Random random (2);
                                    // Every parameter gets a new random normalised value about
                                    // once a millisecond, through the host-notifying path.
                                    while (! stop)
                                    {
                                        for (auto* parameter : processor.getParameters())
                                            parameter->setValueNotifyingHost (random.nextFloat());
                                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                    }
                                });
        std::thread switcher ([&]
                              {
                                  // The three arguments cycle with periods 9, 3 and 2, so a given
                                  // combination comes back only every 18 iterations.
                                  for (int i = 0; ! stop; ++i)
                                  {
                                      const auto chunk = test::settingsChunk (i % 9, i % 3, i % 2 == 0);
                                      processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
                                      std::this_thread::sleep_for (std::chrono::milliseconds (7));
                                  }
                              });
        // This thread cycles through the five saved states every 11 ms. Against the switcher's 7
        // ms, switches and restores meet at shifting phases.
        std::thread restorer ([&]
                              {
                                  for (size_t i = 0; ! stop; ++i)
                                  {
                                      const auto& state = savedStates[i % savedStates.size()];
                                      processor.setStateInformation (state.getData(), (int) state.getSize());
                                      std::this_thread::sleep_for (std::chrono::milliseconds (11));
                                  }
                              });

        // This thread pumps the message loop in 10 ms slices for the whole run, so work posted to
        // it is handled while the other threads keep going.
        const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;
        while (juce::Time::getMillisecondCounterHiRes() < end)
            test::pumpMessages (10);

        // Only the three control threads are joined here; the audio thread keeps running.
        stop = true;
        for (auto* thread : { &automation, &switcher, &restorer })
            thread->join();

        // The last settings win once the threads are quiet.
        const auto last = test::settingsChunk (7, 1, false);
        processor.setStateInformation (last.getData(), (int) last.getSize());
        // 500 ms of pumping, with audio still playing, lets the last load finish before anything
        // is checked.
        test::pumpMessages (500);
        stopAudio = true;
        audio.join();

        const auto expected = modeFromIndex (7);
        EXPECT_EQ (processor.getSharedState().loadedBandIndex, expected.bandIndex);
        EXPECT_EQ (processor.getSharedState().loadedCharacter, expected.character);
        EXPECT_FLOAT_EQ (test::getRaw (processor.getInternalParameters(), ids::oversampling), 1.0f);

        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        // A cleared buffer is enough for this check; processUntilPlaying has to report that the
        // processor plays again after the run.
        EXPECT_TRUE (test::processUntilPlaying (processor, buffer));
    }
} // namespace

TEST (HostStressThreads, AutomationModeSwitchesAndRestoresWhileAudioPlays)
{
    // Both values come from the environment and default to one run of 2 seconds. Each run builds a
    // fresh processor, and the trace labels any failure with its run number.
    const auto runs = test::environmentValue ("QUORVANE_STRESS_RUNS", 1);
    const auto seconds = test::environmentValue ("QUORVANE_STRESS_SECONDS", 2);
    for (int run = 0; run < runs; ++run)
    {
        SCOPED_TRACE ("run " + juce::String (run));
        runStress (seconds);
    }
}
} // namespace quorvane
