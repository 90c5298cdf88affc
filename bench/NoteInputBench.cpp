#include "datamodel/TarvexDataModel.h"
#include "runtime/EngineContext.h"
#include "runtime/EngineVoiceAllocator.h"
#include "runtime/RuntimeState.h"
#include "runtime/SynthControlRuntime.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
using namespace tarvex;

// The note input of a four-voice engine over one stereo block of noise, as the engine processor
// runs it: the block start (voicing, MIDI, the audio trigger) and one dispatch per sample.
// Arguments: block size, pre-filter on.
void noteInputBlock (benchmark::State& benchmarkState)
{
    const auto blockSize = (int) benchmarkState.range (0);

    TarvexDataModel document;
    RuntimeState state (TarvexDataModel::maxVoices);
    state.voices = 4;
    state.mainChannels = 2;
    EngineContext context;
    context.setEngineRate (48000.0);
    EngineVoiceAllocator voices (document.getControl(), state);
    SynthControlRuntime input (document, state, context, voices);
    input.prepare (48000.0);

    auto& control = document.getControl();
    control.getVoicingMode().committedValue = DataModelSynthControl::poly;
    control.getPreFilter().committedValue = benchmarkState.range (1) != 0;

    juce::AudioBuffer<float> audio (2, blockSize);
    std::minstd_rand random (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample (c, i, noise (random));

    const juce::dsp::AudioBlock<const float> block (audio.getArrayOfReadPointers(), 2, (size_t) blockSize);
    juce::MidiBuffer midi;

    for (auto _ : benchmarkState)
    {
        input.beginBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            input.dispatchEvents();

            for (auto& record : state.voiceStates)
                record.advanceNoteRing();
        }

        benchmark::DoNotOptimize (input.getDetectorLevel());
    }

    benchmarkState.SetItemsProcessed (benchmarkState.iterations() * blockSize);
}

BENCHMARK (noteInputBlock)->ArgsProduct ({ { 64, 512 }, { 0, 1 } });
} // namespace
