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

// One device played offline in 64-sample blocks, a voice-start reset every 100 blocks; reports the
// average and the worst block in ns per sample.
void playBlocks (benchmark::State& state, int typeId, const std::function<void (DataModelDeviceBase&)>& configure)
{
    auto document = createDevice (typeId, emptyTree());
    configure (*document);
    EngineContext context;
    context.setEngineRate (rate);
    context.nonRealtime = true; // the first block waits for the file
    auto unit = document->createSynthUnit();
    unit->bind (context, nullptr, 0);
    unit->prepare (rate);
    runCommand (*unit, CommandIndex::initialise);
    for (auto* target : unit->modTargets)
        runCommand (*target, CommandIndex::update);
    runCommand (*unit, CommandIndex::update);

    // A long response takes longer than one offline wait to prepare.
    if (auto* verb = dynamic_cast<DataModelConvolutionDevice*> (document.get()))
        for (int i = 0; i < 120 && verb->getJob() != nullptr && verb->getJob()->getState() != ConvolutionDataManager::ready; ++i)
            runCommand (*unit, CommandIndex::update);

    context.nonRealtime = false;

    std::mt19937 generator (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> input (blockSize);
    for (auto& x : input)
        x = noise (generator);

    double worst = 0.0, total = 0.0;
    long blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (blocks % 100 == 0)
            runCommand (*unit, CommandIndex::resetState);
        runCommand (*unit, CommandIndex::update);
        for (const float x : input)
        {
            unit->inputLeft[0] += x;
            unit->inputRight[0] += x;
            runCommand (*unit, CommandIndex::process);
            benchmark::DoNotOptimize (unit->outputLeft[0]);
        }
        runCommand (*unit, CommandIndex::publish);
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
    playBlocks (state, 8000, [&] (DataModelDeviceBase& d) {
        auto& verb = dynamic_cast<DataModelConvolutionDevice&> (d);
        verb.getSampleFile().setValue (file.getFullPathName());
        verb.commitValueChanges();
    });
}
BENCHMARK (BM_IrVerb)->Arg (2)->Arg (60)->Unit (benchmark::kMillisecond);

void BM_Sample (benchmark::State& state)
{
    const auto file = writeResponse (2.0);
    playBlocks (state, 10010, [&] (DataModelDeviceBase& d) {
        auto& player = dynamic_cast<DataModelDebugSampleDevice&> (d);
        player.getPath().setValue (file.getFullPathName());
        player.commitValueChanges();
    });
}
BENCHMARK (BM_Sample);
} // namespace
