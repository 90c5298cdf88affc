#include "UnitBenchRig.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <random>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

constexpr double rate = 48000.0;

// A decaying noise response of the given length at 48 kHz, as a float WAV file.
juce::File writeResponse (double seconds)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tarvex-bench-ir-" + juce::String (seconds) + ".wav");
    if (file.existsAsFile())
        return file;

    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, frames);
    std::mt19937 generator (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, noise (generator) * std::exp (-3.0f * (float) i / (float) frames));

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

// One device on the unit rig, its file loaded first as an offline render loads it; then timed
// block by block, with a voice-start reset every 100 blocks. Reports the average and the worst
// block in ns per sample.
void playBlocks (benchmark::State& state, int typeId, const UnitRig::Configure& configure)
{
    const juce::ScopedNoDenormals noDenormals;
    UnitRig rig (typeId, rate, Mode::steady, configure);

    // An offline update waits for a sample file; a long response takes longer than one wait.
    rig.context.nonRealtime = true;
    runCommand (*rig.unit, CommandIndex::update);
    if (auto* verb = dynamic_cast<DataModelConvolutionDevice*> (rig.document.get()))
        for (int i = 0; i < 120 && verb->getJob() != nullptr && verb->getJob()->getState() != ConvolutionDataManager::ready; ++i)
            runCommand (*rig.unit, CommandIndex::update);

    rig.context.nonRealtime = false;

    double worst = 0.0, total = 0.0;
    long blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (blocks % 100 == 0)
            runCommand (*rig.unit, CommandIndex::resetState);
        rig.block();
        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        worst = std::max (worst, ns);
        total += ns;
        ++blocks;
    }

    state.counters["ns_per_sample"] = total / (double) (blocks * blockSize);
    state.counters["worst_block_ns_per_sample"] = worst / blockSize;
}

void BM_IrVerb (benchmark::State& state)
{
    const auto file = writeResponse ((double) state.range (0));
    playBlocks (state, 8000, committed<DataModelConvolutionDevice> ([&] (auto& verb) { verb.getSampleFile().setValue (file.getFullPathName()); }));
}
BENCHMARK (BM_IrVerb)->Arg (2)->Arg (60)->Unit (benchmark::kMillisecond);

void BM_Sample (benchmark::State& state)
{
    const auto file = writeResponse (2.0);
    playBlocks (state, 10010, committed<DataModelDebugSampleDevice> ([&] (auto& player) { player.getPath().setValue (file.getFullPathName()); }));
}
BENCHMARK (BM_Sample);
} // namespace
