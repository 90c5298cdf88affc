// Any bytes as a saved state, then one processed block: nothing may crash, hang, read outside a
// buffer or leave the output non-finite.

#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
struct Harness
{
    Harness()
    {
        processor.setNonRealtime (true);
        processor.prepareToPlay (48000.0, 64);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    quorvane::QuorvaneAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 64 };
    juce::MidiBuffer midi;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Harness harness;

    // A host's message loop runs between its calls and releases what the engine retired; one that
    // never ran would make every build wait for that room, and the target crawl.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    harness.processor.setStateInformation (data, (int) std::min<std::size_t> (size, 1 << 20));

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            harness.buffer.setSample (channel, i, 0.1f * std::sin (0.1f * (float) i));
    harness.processor.processBlock (harness.buffer, harness.midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (harness.buffer.getSample (channel, i)))
                std::abort();
    return 0;
}
