#include "UnitBenchRig.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <random>
#include <time.h>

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

// The calling thread's processor time, so that a block the system took the processor from does not
// pass for a slow one; wall time where the system has no such clock.
double threadCpuNs()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e9 + (double) now.tv_nsec;
#else
    return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

// How a device is played: samples played untimed first (a long response reaches its steady state
// only once its whole length has passed since the voice started), and a voice-start reset every so
// many blocks (0: none after the first).
struct Playing
{
    long warmUpSamples = 0;
    long resetEveryBlocks = 100;
};

// One device played offline in 64-sample blocks; reports the average and the worst block in ns
// per sample, and both as a share of the time the samples last at 48 kHz; the worst block also in
// the thread's processor time.
void playBlocks (benchmark::State& state, int typeId, const std::function<void (DataModelDeviceBase&)>& configure,
                 const Playing& playing = {})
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

    const auto playBlock = [&] {
        runCommand (*unit, CommandIndex::update);
        for (const float x : input)
        {
            unit->inputLeft[0] += x;
            unit->inputRight[0] += x;
            runCommand (*unit, CommandIndex::process);
            benchmark::DoNotOptimize (unit->outputLeft[0]);
        }
        runCommand (*unit, CommandIndex::publish);
    };

    runCommand (*unit, CommandIndex::resetState);
    for (long played = 0; played < playing.warmUpSamples; played += blockSize)
        playBlock();

    double worst = 0.0, worstCpu = 0.0, total = 0.0;
    long blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadCpuNs();
        if (playing.resetEveryBlocks > 0 && blocks % playing.resetEveryBlocks == 0)
            runCommand (*unit, CommandIndex::resetState);
        playBlock();
        worstCpu = std::max (worstCpu, threadCpuNs() - startCpu);
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        worst = std::max (worst, ns);
        total += ns;
        ++blocks;
    }

    const double samplePeriodNs = 1.0e9 / rate;
    state.counters["ns_per_sample"] = total / (double) (blocks * blockSize);
    state.counters["worst_block_ns_per_sample"] = worst / blockSize;
    state.counters["core_share"] = total / (double) (blocks * blockSize) / samplePeriodNs;
    state.counters["worst_block_share"] = worst / blockSize / samplePeriodNs;
    state.counters["worst_block_cpu_share"] = worstCpu / blockSize / samplePeriodNs;
}

void useResponse (DataModelDeviceBase& d, const juce::File& file)
{
    auto& verb = dynamic_cast<DataModelConvolutionDevice&> (d);
    verb.getSampleFile().setValue (file.getFullPathName());
    verb.commitValueChanges();
}

// Voice starts every 100 blocks: the resets and the first blocks of a voice.
void BM_IrVerb (benchmark::State& state)
{
    const auto file = writeResponse ((double) state.range (0));
    playBlocks (state, 8000, [&] (DataModelDeviceBase& d) { useResponse (d, file); });
}
BENCHMARK (BM_IrVerb)->Arg (2)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond);

// One voice long after its start, the whole response in play: the steady cost, and the worst
// block over 20 s (every partition size's period many times over). Run once, as the warm-up
// plays the response's whole length.
void BM_IrVerbSteady (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    const auto file = writeResponse (seconds);
    playBlocks (state, 8000, [&] (DataModelDeviceBase& d) { useResponse (d, file); },
                { (long) ((seconds + 1.0) * rate), 0 });
}
BENCHMARK (BM_IrVerbSteady)->Arg (2)->Arg (10)->Arg (60)->Iterations (15000)->Unit (benchmark::kMillisecond);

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
